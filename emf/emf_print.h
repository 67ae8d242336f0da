// A print job of EMF pictures through hostgdi and the graphics driver, one
// page each, as the Windows spooler prints a job's EMF pages.
#pragma once

#include "emf/emf_player.h"
#include "hostgdi/front/print_job.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace emf {

// One page's picture: its frame's paper, known before the job starts, and the
// picture itself, loaded only when its page is drawn so that a long job holds
// one picture at a time.
struct PageSource {
    hostgdi::PageSetup framePaper;
    std::function<std::optional<Picture>(std::string& error)> load;
    std::string name;  // the file it comes from, for messages
};

// A source for a picture already in memory (which must outlive the job).
PageSource pictureSource(const Picture& picture);

struct PrintRequest {
    hostgdi::PrintJob job;  // device mode and document; pages and drawing come from the pictures
    std::vector<PageSource> pages;
    // Print on this paper, each picture scaled to fit its printable area;
    // without it each page's paper is its picture's frame.
    std::optional<hostgdi::PageSetup> paper;
};

// The paper of a picture's own page: its frame as a user-defined size.
hostgdi::PageSetup framePaper(const Picture& picture);

// Prints the pictures; `reports` gets one report per picture played. False
// with one line of reason in `error` when the job fails (a picture that can no
// longer be loaded fails it too).
bool printPictures(const hostgdi::DriverLibrary& driver, PrintRequest request, std::vector<PlayReport>& reports,
                   std::string& error);

}  // namespace emf
