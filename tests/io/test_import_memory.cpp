// Imports hold the parser's tree or the graph, never both at once: the heap's peak while a file is
// read stays near the size of the graph it builds. The heap is counted through operator new.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "kelvara/dot_file.h"
#include "kelvara/graphml_file.h"

using namespace kelvara;

namespace {

size_t gLive = 0, gPeak = 0;  // the tests run on one thread

// Every plain form of new and delete goes through these two, so that no block is counted by one
// allocator and freed by another (std::stable_sort takes its buffer with the nothrow form).
void* counted(size_t n) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) {
        gLive += malloc_usable_size(p);
        gPeak = std::max(gPeak, gLive);
    }
    return p;
}
void uncounted(void* p) noexcept {
    if (!p) return;
    gLive -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }

namespace {

// Heap bytes taken since construction: at the peak, and still held.
struct HeapWatch {
    size_t start = gLive;
    HeapWatch() { gPeak = gLive; }
    size_t peak() const { return gPeak - start; }
    size_t held() const { return gLive - start; }
};

std::string writeTemp(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// 2 500 vertices on a grid and 10 000 edges between them, each pair once.
const int kVertices = 2500, kEdges = 10000;
std::pair<int, int> edgeEnds(int k) { return {k % kVertices, (k % kVertices + 1 + k / kVertices) % kVertices}; }

}  // namespace

TEST(ImportMemory, GraphMLPeakStaysNearTheGraph) {
    std::string text = "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
                       "<key id=\"x\" for=\"node\" attr.name=\"x\"/><key id=\"y\" for=\"node\" attr.name=\"y\"/>\n"
                       "<graph id=\"G\" edgedefault=\"undirected\">\n";
    for (int i = 0; i < kVertices; ++i)
        text += "<node id=\"n" + std::to_string(i) + "\"><data key=\"x\">" + std::to_string(i % 50 * 60) +
                "</data><data key=\"y\">" + std::to_string(i / 50 * 60) + "</data></node>\n";
    for (int k = 0; k < kEdges; ++k)
        text += "<edge id=\"e" + std::to_string(k) + "\" source=\"n" + std::to_string(edgeEnds(k).first) +
                "\" target=\"n" + std::to_string(edgeEnds(k).second) + "\"/>\n";
    text += "</graph>\n</graphml>\n";
    const std::string path = writeTemp("memory.graphml", text);
    const size_t fileSize = text.size();
    size_t tree = 0;  // the parser's document alone, with its copy of the text
    {
        HeapWatch heap;
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.Parse(text.data(), text.size()), tinyxml2::XML_SUCCESS);
        tree = heap.held();
    }
    text = std::string();

    HeapWatch heap;
    auto g = LoadGraphMLFile(path);
    ASSERT_EQ(g->edges.size(), static_cast<size_t>(kEdges));
    // Both at once would be tree + graph (and the text besides); one after the other stays well below.
    EXPECT_LT(heap.peak(), (tree + heap.held()) * 4 / 5)
        << "peak " << heap.peak() << ", tree " << tree << ", graph " << heap.held() << " bytes, file " << fileSize;
    std::remove(path.c_str());
}

TEST(ImportMemory, DotPeakStaysNearTheGraph) {
    // As neato -Tdot writes it: a position on every node, a spline on every edge.
    std::string text = "graph G {\n\tgraph [bb=\"0,0,3000,3000\"];\n\tnode [label=\"\\N\"];\n";
    for (int i = 0; i < kVertices; ++i)
        text += "\tn" + std::to_string(i) + "\t[height=0.5,\n\t\tpos=\"" + std::to_string(i % 50 * 60) + "," +
                std::to_string(i / 50 * 60) + "\",\n\t\twidth=0.75];\n";
    for (int k = 0; k < kEdges; ++k)
        text += "\tn" + std::to_string(edgeEnds(k).first) + " -- n" + std::to_string(edgeEnds(k).second) +
                "\t[pos=\"e,1234.5,678.9 1000.2,500.3 1100.4,600.5 1200.6,700.7\"];\n";
    text += "}\n";
    const std::string path = writeTemp("memory.dot", text);
    const size_t fileSize = text.size();
    text = std::string();

    HeapWatch heap;
    auto g = LoadDotFile(path);
    ASSERT_EQ(g->edges.size(), static_cast<size_t>(kEdges));
    // cgraph's own records are not counted here (it allocates with malloc); the text and the graph are.
    EXPECT_LT(heap.peak(), heap.held() + fileSize / 2)
        << "peak " << heap.peak() << ", graph " << heap.held() << " bytes, file " << fileSize;
    std::remove(path.c_str());
}
