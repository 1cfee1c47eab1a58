// A small animated-GIF writer (GIF89a, LZW-compressed frames, endless loop). Qt reads GIF but cannot write it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

namespace gif_writer {

// The GIF file of the frames, all of the first frame's size, each shown for `delayCentiseconds`. A frame with at
// most 256 colours keeps them exactly; a frame with more is reduced to its 256 most frequent colours, every other
// colour drawn as the nearest of them. Empty when there are no frames or their sizes differ.
QByteArray encode(const QVector<QImage>& frames, int delayCentiseconds);

} // namespace gif_writer
