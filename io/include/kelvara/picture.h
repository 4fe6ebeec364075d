// PNG and PDF pictures of the graph, drawn as the canvas draws it at zoom 1.
#pragma once

#include <string>

#include "kelvara/graph.h"

namespace kelvara {

// Pixel size of the picture at `scale` (pixels per canvas pixel at zoom 1): everything drawn, with a
// margin of kPictureMargin canvas pixels on every side.
struct PictureSize {
    int width = 0, height = 0;
};
const int kPictureMargin = 10;
PictureSize MeasurePicture(Graph& g, double scale);
// The extent of everything drawn, in canvas pixels at zoom 1 without scrolling; false when
// nothing is drawn. The graph's view is changed while measuring and restored before returning.
bool DrawingExtent(Graph& g, Box& out);
// Whether a PNG of that size can be made: at most 32767 pixels a side and 64 million in all.
bool PngSizeFits(const PictureSize& size);
// The largest scale up to `at_most` whose PNG fits, with `slack` (a fraction) of room to spare for
// routes that reach beyond the drawing measured now; 0 when none does.
double LargestPngScale(Graph& g, double at_most, double slack = 0.0);

// The whole graph whatever the canvas's zoom and scroll, on white, without the selection marks:
// clearances when `okraje` is on, edges, vertices, clusters when `zhluky` is on. The graph's view
// (zoom, scroll, selection) is changed while drawing and restored before returning.
// Each replaces `path` only after a complete write; on failure the reason goes to `error`.
bool ExportPng(Graph& g, const std::string& path, double scale, std::string* error);
// One canvas pixel per point.
bool ExportPdf(Graph& g, const std::string& path, std::string* error);
// The SVG export (as the desktop program's Save writes it) framed like the PNG and PDF: as large
// as the whole drawing with the margin, one SVG unit per canvas pixel, with a viewBox.
bool ExportSvgPicture(Graph& g, const std::string& path, std::string* error);

}  // namespace kelvara
