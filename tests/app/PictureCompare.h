#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>

// Compares two pictures of a window with a small tolerance. The same program draws the same window
// to the same pixels on the same fonts, up to rounding in the blending (a level or two) and a
// blinking text cursor; a changed face changes the text, and a changed palette shifts every
// background pixel, if only by a few levels (Fusion's own grey is 3 to 6 levels from ours).
namespace picture {

// A pixel differs when one of its channels differs by more than this.
constexpr int kChannelTolerance = 2;
// The pictures match when at most this share of their pixels differ.
constexpr double kMaxDifferingShare = 0.002;

struct Difference
{
    bool sizeDiffers = false;
    qint64 pixels = 0;
    qint64 differing = 0;
    double share() const { return pixels ? double(differing) / double(pixels) : 0.0; }
    QString describe() const
    {
        if (sizeDiffers)
            return QStringLiteral("the sizes differ");
        return QStringLiteral("%1 of %2 pixels differ (%3 %, at most %4 % allowed)")
            .arg(differing)
            .arg(pixels)
            .arg(share() * 100, 0, 'f', 3)
            .arg(kMaxDifferingShare * 100, 0, 'f', 3);
    }
};

inline bool pixelDiffers(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > kChannelTolerance || std::abs(qGreen(a) - qGreen(b)) > kChannelTolerance
           || std::abs(qBlue(a) - qBlue(b)) > kChannelTolerance;
}

inline Difference compare(const QImage &expected, const QImage &actual)
{
    Difference d;
    if (expected.size() != actual.size()) {
        d.sizeDiffers = true;
        return d;
    }
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    d.pixels = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            d.differing += pixelDiffers(ra[x], rb[x]) ? 1 : 0;
    }
    return d;
}

inline bool matches(const Difference &d)
{
    return !d.sizeDiffers && d.share() <= kMaxDifferingShare;
}

inline bool matches(const QImage &expected, const QImage &actual)
{
    return matches(compare(expected, actual));
}

// The actual picture, faded, with the differing pixels in red: where to look when it fails.
inline QImage differenceImage(const QImage &expected, const QImage &actual)
{
    QImage out = actual.convertToFormat(QImage::Format_RGB32);
    if (expected.size() != actual.size())
        return out;
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *ro = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (pixelDiffers(ra[x], ro[x]))
                ro[x] = qRgb(255, 0, 0);
            else
                ro[x] = qRgb(128 + qGray(ro[x]) / 2, 128 + qGray(ro[x]) / 2, 128 + qGray(ro[x]) / 2);
        }
    }
    return out;
}

} // namespace picture
