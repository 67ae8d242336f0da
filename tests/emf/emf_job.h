// A picture played onto one page of a job through the linked driver: the
// frame onto the whole 720 by 720 point page at 72 dots per inch.
#pragma once

#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_player.h"

namespace emftest {

class EmfJob : public gfxtest::DrawingJob {
protected:
    // The report of the picture's play; its page's content in `content`.
    emf::PlayReport playBytes(const std::vector<std::uint8_t>& bytes, std::string* content = nullptr) {
        std::string error;
        auto picture = emf::Picture::parse(bytes, error);
        EXPECT_TRUE(picture) << error;
        emf::PlayReport report;
        if (!picture) return report;
        const std::string page = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            hostgdi::DrawingContext context(dc);
            report = emf::play(*picture, context, emf::Destination{0, 0, 720, 720});
        });
        if (content) *content = page;
        return report;
    }
};

}  // namespace emftest
