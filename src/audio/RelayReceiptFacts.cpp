/*
 * Collects the facts of one delivered output into a RelayReceipt: its name, its size as CFTPFile
 * reports it, the text tags of a local output whose header reads, and the input's cart fields when
 * the source has a cart chunk. Each part that cannot be read is left out, and the rest of the
 * receipt still stands.
 */
#include "audio/RelayReceiptFacts.h"

#include "audio/AudioFileHeader.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr const char* kTagLabels[] = {
    "Description: ", "OutCue: ",    "LastPlayed: ", "TimesPlayed: ", "SavedBy: ",   "Category: ", "Status: ",
    "Artist: ",      "StartDate: ", "StopDate: ",   "IntroTime: ",   "OutroTime: ", "IntroFade: ", "OutroFade: ",
    "CDat: ",        "MDat: ",      "DayParts: ",   "ISCII: ",       "Tag1: "};
constexpr const char* kCartLabels[] = {
    "Cart Version: ",   "Cart Title: ",     "Cart Artist: ",         "Cart CutID: ",
    "Cart ClientID: ",  "Cart Category: ",  "Cart Classification: ", "Cart OutCue: ",
    "Cart StartDate: ", "Cart StartTime: ", "Cart StopDate: ",       "Cart StopTime: ",
    "Cart ProducerAppID: ", "Cart ProducerAppVersion: ", "Cart UserDef: "};

void AddOutputTags(const platform::HostFiles& files, const Location& outputPath, RelayReceipt& receipt) {
    CAudioFileHeader output;
    // FTP outputs and outputs whose header does not read get no tags; their name and size are
    // still in the receipt.
    if (outputPath.IsFtp() || !output.ReadHeader(files, outputPath.Path())) return;
    // Label i goes with AudioTag i, so the table's order must follow those values and its 19
    // entries must match the loop bound.
    for (int tag = 0; tag < 19; ++tag)
        receipt.outputTags.emplace_back(kTagLabels[tag], output.Tag(static_cast<AudioTag>(tag)));
}

void AddInputCart(const platform::HostFiles& files, const std::string& sourcePath, RelayReceipt& receipt) {
    CAudioFileHeader input;
    if (!input.ReadHeader(files, sourcePath) || !input.HasCart()) return;
    receipt.hasInputCart = true;
    // Fields 0 through cartUserDef are labelled from kCartLabels, which therefore needs
    // cartUserDef + 1 entries; the URL and tag text come after, with labels of their own.
    for (int field = 0; field <= audio::cartUserDef; ++field)
        receipt.inputCart.emplace_back(kCartLabels[field], input.Cart().Text(static_cast<audio::CartField>(field)));
    receipt.inputCart.emplace_back("Cart URL: ", input.Cart().Text(audio::cartUrl));
    receipt.inputCart.emplace_back("Cart szTagText: ", input.Cart().TagText());
    for (int p = 0; p < audio::kCartPropertyCount; ++p)
        receipt.inputCart.emplace_back("Cart Property " + std::string(audio::kCartPropertyNames[p]) + ": ",
                                       input.CartProperties()[p] + (p + 1 == audio::kCartPropertyCount ? "\n" : ""));
    // The whole chunk is kept alongside the fields taken from it.
    receipt.entireCartChunk = input.EntireCartChunk();
}

}  // namespace

RelayReceipt GatherRelayReceipt(FileAccess& files, const Location& outputPath, const Location& sourcePath) {
    RelayReceipt receipt;
    receipt.outputFileName = outputPath.Name();
    CFTPFile sizer(files);
    receipt.outputSize = sizer.GetFileSize(outputPath);
    AddOutputTags(files.Host(), outputPath, receipt);
    AddInputCart(files.Host(), sourcePath.Path(), receipt);
    return receipt;
}

}  // namespace pv
