#pragma once
// How a conversion ended, and for a failure, on whose side it lies.
#include <utility>

#include "platform/Status.h"

namespace pv::audio {

struct ConversionOutcome {
    Status status;
    // A failure of this system's own side - the destination could not be
    // made or written, the codecs could not be loaded - rather than one of
    // the source: the same source may convert once that is mended.
    bool ourSide = false;

    static ConversionOutcome OurSide(Status failure) { return {std::move(failure), true}; }
};

}  // namespace pv::audio
