// A print job of EMF pictures through hostgdi and the graphics driver, one
// page each, as the Windows spooler prints a job's EMF pages.
#pragma once

#include "emf/emf_player.h"
#include "hostgdi/print_job.h"

#include <optional>
#include <string>
#include <vector>

namespace emf {

struct PrintRequest {
    hostgdi::PrintJob job;  // device mode and document; pages and drawing come from the pictures
    std::vector<const Picture*> pictures;
    // Print on this paper, each picture scaled to fit its printable area;
    // without it each page's paper is its picture's frame.
    std::optional<hostgdi::PageSetup> paper;
};

// The paper of a picture's own page: its frame as a user-defined size.
hostgdi::PageSetup framePaper(const Picture& picture);

// Prints the pictures; `reports` gets one report per picture played. False
// with one line of reason in `error` when the job fails.
bool printPictures(const hostgdi::DriverLibrary& driver, PrintRequest request, std::vector<PlayReport>& reports,
                   std::string& error);

}  // namespace emf
