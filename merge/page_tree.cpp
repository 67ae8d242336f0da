#include "merge/page_tree.h"

#include <string>
#include <unordered_set>

namespace korvipdc {

namespace {

std::string nodeText(std::int32_t number) { return "page tree node " + std::to_string(number); }

bool isInnerNode(const Value& dict) {
    const Value* type = dict.find("Type");
    return dict.find("Kids") || (type && type->isName("Pages"));
}

class Walk {
public:
    Walk(PdfReader& reader, PageTree& out) : reader_(reader), out_(out) {}

    bool run() {
        out_ = PageTree{};
        if (!reader_.pageTreeRoot(out_.root)) return false;
        Value root;
        if (!reader_.readObject(out_.root, root)) return false;
        if (!root.isDictionary()) return reader_.fail("the page tree root (object " + std::to_string(out_.root) +
                                                      ") is not a dictionary");
        out_.catalogPages = out_.root;
        // A catalog that names a page of a tree: the tree is the one above it.
        for (std::unordered_set<std::int32_t> seen{out_.root}; !isInnerNode(root);) {
            const Value* parent = root.find("Parent");
            Value up;
            if (!parent || parent->kind != Value::Kind::Reference || !seen.insert(parent->number).second ||
                !reader_.exists(parent->number) || !reader_.readObject(parent->number, up) || !up.isDictionary() ||
                !isInnerNode(up))
                break;
            out_.root = parent->number;
            root = std::move(up);
        }
        PageRef ref;
        ref.number = out_.root;
        if (!isInnerNode(root)) {
            out_.rootIsPage = true;
            page(ref, root);
            return true;
        }
        std::int64_t found = 0;
        return node(ref, root, 1, found);
    }

private:
    // Walks one inner node; `found` counts the pages below it.
    bool node(const PageRef& at, const Value& dict, int depth, std::int64_t& found) {
        if (depth > kMaxPageTreeDepth)
            return reader_.fail("the page tree is deeper than " + std::to_string(kMaxPageTreeDepth) + " levels at " +
                                nodeText(at.number));
        if (onPath_.count(at.number))
            return reader_.fail("the page tree loops: " + nodeText(at.number) + " is among its own kids");
        if (!walked_.insert(at.number).second)
            return reader_.fail("the page tree reaches " + nodeText(at.number) + " twice");
        onPath_.insert(at.number);
        PageRef inherited = at;
        for (int k = 0; k < kInheritedKeyCount; ++k)
            if (dict.find(kInheritedKeyNames[static_cast<std::size_t>(k)]))
                inherited.inheritedFrom[static_cast<std::size_t>(k)] = at.number;
        const Value* kids = dict.find("Kids");
        Value indirect;
        if (kids && kids->kind == Value::Kind::Reference) {
            if (!reader_.exists(kids->number)) {
                kids = nullptr;
            } else {
                if (!reader_.readObject(kids->number, indirect)) return false;
                kids = &indirect;
            }
        }
        const std::size_t index = out_.nodes.size();
        out_.nodes.push_back(PageTreeNode{at.number, 0, false, false});
        std::int64_t below = 0;
        if (kids && kids->kind == Value::Kind::Array) {
            for (std::size_t i = 0; i < kids->items.size(); ++i) {
                if (!kid(inherited, kids->items[i], static_cast<std::int32_t>(i), depth, below)) return false;
            }
        }
        onPath_.erase(at.number);
        std::int64_t count = -1;
        const Value* stated = dict.find("Count");
        if (stated && stated->kind == Value::Kind::Integer) count = stated->integer;
        const Value* type = dict.find("Type");
        out_.nodes[index] = PageTreeNode{at.number, below, count == below, type && type->isName("Pages")};
        found += below;
        return true;
    }

    bool kid(const PageRef& parent, const Value& item, std::int32_t place, int depth, std::int64_t& found) {
        PageRef ref = parent;
        ref.parent = parent.number;
        ref.kid = place;
        if (item.isDictionary()) {
            // A page written into the /Kids itself.
            ref.number = 0;
            page(ref, item);
            ++found;
            return true;
        }
        if (item.kind != Value::Kind::Reference) return true;
        if (!reader_.exists(item.number)) {
            // A page the table says was deleted is no page; one that a rebuilt
            // table lacks is a page the damaged file has lost.
            if (!reader_.xref().rebuilt()) return true;
            return reader_.fail(nodeText(parent.number) + " lists object " + std::to_string(item.number) +
                                " as a kid, which the damaged file no longer has");
        }
        Value dict;
        if (!reader_.readObject(item.number, dict)) return false;
        if (!dict.isDictionary()) return true;
        ref.number = item.number;
        if (isInnerNode(dict)) return node(ref, dict, depth + 1, found);
        page(ref, dict);
        ++found;
        return true;
    }

    void page(const PageRef& ref, const Value& dict) {
        out_.pages.push_back(ref);
        const Value* type = dict.find("Type");
        if (ref.number != 0 && !(type && type->isName("Page")) && mistyped_.insert(ref.number).second)
            out_.mistypedPages.push_back(ref.number);
    }

    PdfReader& reader_;
    PageTree& out_;
    std::unordered_set<std::int32_t> onPath_, walked_, mistyped_;
};

}  // namespace

bool readPageTree(PdfReader& reader, PageTree& out) { return Walk(reader, out).run(); }

}  // namespace korvipdc
