// The feed conversion: every converted text is checked by xmllint as the
// content of a feed element, without a document type, as a feed reader
// parses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publish/FeedText.h"
#include "support/XmlCheck.h"

namespace pv {
namespace {

struct FeedCase {
    std::string text;
    std::string converted;
};

using Conversion = void (*)(std::string&);

// Converts every case, compares, and hands every result to xmllint.
void ExpectWellFormedConversions(Conversion convert, const std::vector<FeedCase>& cases) {
    std::vector<std::string> outputs;
    for (const FeedCase& c : cases) {
        std::string text = c.text;
        convert(text);
        EXPECT_EQ(text, c.converted) << c.text;
        outputs.push_back(text);
    }
    const std::optional<std::vector<std::string>> errors = test::XmlParseErrors(outputs);
    ASSERT_TRUE(errors) << "xmllint (Debian package libxml2-utils) could not be run";
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ((*errors)[i], "") << cases[i].text << " -> " << outputs[i];
}

TEST(FeedText, ConvertsMarkupAndLatinLettersToReferencesXmlKnows) {
    ExpectWellFormedConversions(ConvertForFeed, {
        {"Tom & Jerry's <b>", "Tom &amp; Jerry&apos;s &lt;b&gt;"},
        {"say \"hi\" `now`", "say &quot;hi&quot; &quot;now&quot;"},
        {"it\x92s \xb4quoted\xb4", "it&quot;s &quot;quoted&quot;"},
        {"rock & roll &", "rock &amp; roll &amp;"},
        {"&", "&amp;"},
        {"&&", "&amp;&amp;"},
        {"\xa0", "&#160;"},
        {"\xa1\xa9\xbf", "&#161;&#169;&#191;"},
        {"caf\xe9", "caf&#233;"},
        {"\xc0\xc9\xd7\xdf\xe9\xf7\xff", "&#192;&#201;&#215;&#223;&#233;&#247;&#255;"},
        {"\x80\x93\x94", "\x80\x93\x94"},
        {"Bob&lsquo;s", "Bob&#8216;s"},  // the apostrophe of "Use-Unicode-Conversions"
        {"a  b   c", "a b c"},
        {"a__b---c", "a_b-c"},
        {"<!-- x -->", "&lt;!- x -&gt;"},
        {"", ""},
    });
}

// A text that begins with "&nbsp;" counts as converted: its markup and
// references stay, but what XML cannot read is made fit.
TEST(FeedText, TextBeginningWithNbspIsOnlyMadeFit) {
    ExpectWellFormedConversions(ConvertForFeed, {
        {"&nbsp;Tom &amp; Jerry's  <b>x</b>", "&#160;Tom &amp; Jerry's <b>x</b>"},
        {"&nbsp;", "&#160;"},
        {"&nbsp;caf&eacute; &lsquo;\xe9&rsquo; &#233; &#x41;", "&#160;caf&#233; &#8216;&#233;&#8217; &#233; &#x41;"},
        {"&nbsp;AT&T & &unknown; &#0; &", "&#160;AT&amp;T &amp; &amp;unknown; &amp;#0; &amp;"},
        {"&nbsp", "&amp;nbsp"},
        {"\xa0x", "&#160;x"},
    });
}

// Text known to be plain is converted whole: an "&nbsp;" in it (a blank run
// the page turned into entities) is carried as escaped HTML.
TEST(FeedText, PlainTextIsConvertedWhole) {
    ExpectWellFormedConversions(ConvertPlainTextForFeed, {
        {"&nbsp;&nbsp;&nbsp;Tom & Jerry's <b>", "&amp;nbsp;&amp;nbsp;&amp;nbsp;Tom &amp; Jerry&apos;s &lt;b&gt;"},
        {"a&nbsp;&nbsp;&nbsp;b", "a&amp;nbsp;&amp;nbsp;&amp;nbsp;b"},
        {"rock & roll &", "rock &amp; roll &amp;"},
        {"\xa0\xe9", "&#160;&#233;"},
        {"&lsquo;quoted&lsquo;", "&#8216;quoted&#8216;"},
        {"a  b", "a b"},
    });
}

// The line break: markup escaped, a break escaped for the feed already kept.
TEST(FeedText, MarkupOfThePageBecomesText) {
    const std::vector<FeedCase> cases = {
        {"<BR>", "&lt;BR&gt;"},
        {"&lt;BR&gt;", "&lt;BR&gt;"},
        {"&nbsp;<br/>", "&#160;&lt;br/&gt;"},
        {"&<p>", "&amp;&lt;p&gt;"},
        {"", ""},
    };
    std::vector<std::string> outputs;
    for (const FeedCase& c : cases) {
        outputs.push_back("a &amp;" + MarkupForFeed(c.text) + "b");
        EXPECT_EQ(MarkupForFeed(c.text), c.converted) << c.text;
    }
    const std::optional<std::vector<std::string>> errors = test::XmlParseErrors(outputs);
    ASSERT_TRUE(errors) << "xmllint (Debian package libxml2-utils) could not be run";
    for (size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ((*errors)[i], "") << outputs[i];
}

TEST(FeedText, LongTextIsConvertedInLinearTime) {
    std::string text(200000, '<');
    ConvertForFeed(text);
    EXPECT_EQ(text.size(), 800000u);
    std::string converted = "&nbsp;" + std::string(200000, '&');
    ConvertForFeed(converted);
    EXPECT_EQ(converted.size(), 6u + 1000000u);
}

}  // namespace
}  // namespace pv
