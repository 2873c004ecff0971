/*
 * Builds a route's story state from its directory options and clears the alias-controlled fields
 * before each alias read.
 */
#include "config/RouteStoryState.h"

namespace pv {

// What the alias file resets or turns on starts off and empty.
RouteStoryState RouteStoryState::From(const CDirOptions& route) {
    RouteStoryState state;
    state.dontPrependNumber = route.relay.m_bDontPrependNumber;
    state.summaryOffset = route.story.m_nSummaryOffset;
    state.summaryLength = route.story.m_nSummaryLength;
    state.summaryMinAdditionalSentenceLength = route.story.m_nSummaryMinAdditionalSentenceLength;
    state.summaryMaxAdditionalSentenceLength = route.story.m_nSummaryMaxAdditionalSentenceLength;
    state.dontRecompressMp3Files = route.audio.m_bDontRecompressMP3Files;
    state.uniqueFile = route.relay.m_bUniqueFile;
    return state;
}

// Leaves the fields copied in From as they are, so that an alias value from an earlier read does
// not carry into the next one.
void RouteStoryState::ResetForAliasRead() {
    eolOverride = false;
    eol.clear();
    nbspOverride = false;
    nbsp.clear();
    rss = false;
    linkOutputPath.clear();
}

}  // namespace pv
