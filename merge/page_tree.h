// The page tree of a document, walked from the catalog's /Pages by the
// nodes' /Kids: the pages in document order, and for each inner node the
// pages actually found below it (a /Count that disagrees is wrong, not the
// tree). A node is inner when it has /Kids (or says /Type /Pages); anything
// else is a page, whatever its /Type says.
#pragma once

#include "merge/pdf_reader.h"

#include <cstdint>
#include <vector>

namespace korvipdc {

// Deeper trees are refused: no producer nests anywhere near this.
constexpr int kMaxPageTreeDepth = 256;

struct PageTreeNode {
    std::int32_t number = 0;
    std::int64_t pages = 0;     // found below it
    bool countRight = false;    // its /Count is that number
    bool typeRight = false;     // its /Type is /Pages
};

struct PageTree {
    std::int32_t catalogPages = 0;  // what the catalog's /Pages names
    // The root: that, or the top of the tree when it names a page of one.
    std::int32_t root = 0;
    bool rootIsPage = false;  // it is a page, with no tree above it
    // Document order; a page object that the tree lists twice appears twice.
    std::vector<PageRef> pages;
    std::vector<PageTreeNode> nodes;
    // Pages of their own object whose /Type is not /Page.
    std::vector<std::int32_t> mistypedPages;
};

// Fails, with the reader's error, for a tree that loops, that reaches one
// node twice, that is deeper than kMaxPageTreeDepth, or whose nodes cannot
// be read, and for a kid that a file whose table had to be rebuilt lacks.
// Kids that are no dictionary, or that the table lists as deleted, are
// passed over.
bool readPageTree(PdfReader& reader, PageTree& out);

}  // namespace korvipdc
