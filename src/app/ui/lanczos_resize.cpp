/*
 * Resizes an image with a separable Lanczos-3 filter. compute_taps works out, once per axis, which
 * input pixels feed each output pixel and with what normalised weight. lanczos_resize then filters
 * every row horizontally into a float buffer that is the output width by the input height, and
 * filters that buffer vertically into the output. The work is done in premultiplied RGBA8888.
 */
#include "app/ui/lanczos_resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora {
namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
    // The limit of sin(px)/px at zero is 1; this case avoids dividing zero by zero.
    if (x == 0.0) {
        return 1.0;
    }
    double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x) {
    // Zero outside three lobes, which bounds each output pixel to a finite window of taps.
    if (x <= -LOBES || x >= LOBES) {
        return 0.0;
    }
    return sinc(x) * sinc(x / LOBES);
}

// For each output position along one axis: the first input index and the normalised weights.
struct Taps {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

Taps compute_taps(int in_size, int out_size) {
    Taps taps;
    taps.first.resize(out_size);
    taps.weights.resize(out_size);
    // Example: shrinking 256 to 128 gives scale 2, filter_scale 2 and support 6, so output 0 is
    // centred at 1.0 and reads inputs 0 to 6 (lo is floor(-5), clamped to 0, and hi is ceil(7) =
    // 7).
    double scale = static_cast<double>(in_size) / out_size;
    // When shrinking, the filter widens so every input pixel contributes.
    double filter_scale = std::max(scale, 1.0);
    double support = LOBES * filter_scale;
    for (int out = 0; out < out_size; ++out) {
        double centre = (out + 0.5) * scale;
        // lo and hi are clamped to the image, so edge pixels get fewer taps; the normalisation
        // below still makes the kept weights sum to 1.
        int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        int hi = std::min(in_size, static_cast<int>(std::ceil(centre + support)));
        std::vector<double> w;
        double total = 0.0;
        for (int i = lo; i < hi; ++i) {
            // i + 0.5 is the centre of the input pixel; dividing by filter_scale stretches the
            // kernel when shrinking.
            double weight = lanczos((i + 0.5 - centre) / filter_scale);
            w.push_back(weight);
            total += weight;
        }
        // A zero total leaves the weights as they are instead of dividing by zero.
        if (total != 0.0) {
            for (double& weight : w) {
                weight /= total;
            }
        }
        taps.first[out] = lo;
        taps.weights[out] = std::move(w);
    }
    return taps;
}

}  // namespace

QImage lanczos_resize(const QImage& source, int width, int height) {
    if (source.isNull() || source.width() < 1 || source.height() < 1 || width < 1 || height < 1) {
        return {};
    }
    QImage in = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (in.isNull()) {
        return {};
    }
    const int in_w = in.width();
    const int in_h = in.height();
    Taps horizontal = compute_taps(in_w, width);
    Taps vertical = compute_taps(in_h, height);

    // Horizontal pass into floating point rows, then the vertical pass into the result.
    std::vector<float> middle(static_cast<std::size_t>(width) * in_h * 4);
    for (int y = 0; y < in_h; ++y) {
        const uchar* row = in.constScanLine(y);
        float* out_row = middle.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            const auto& w = horizontal.weights[x];
            // first[x] is at least 0 and first[x] plus the number of weights is at most in_w, so p
            // stays within the row.
            const uchar* p = row + horizontal.first[x] * 4;
            for (std::size_t k = 0; k < w.size(); ++k, p += 4) {
                for (int c = 0; c < 4; ++c) {
                    acc[c] += w[k] * p[c];
                }
            }
            for (int c = 0; c < 4; ++c) {
                // Stored as unrounded, unclamped floats, so the vertical pass sees negative lobes
                // and values above 255 without loss.
                out_row[x * 4 + c] = static_cast<float>(acc[c]);
            }
        }
    }

    QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull()) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        uchar* out_row = out.scanLine(y);
        const auto& w = vertical.weights[y];
        const int first = vertical.first[y];
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < w.size(); ++k) {
                const float* p = middle.data() + (static_cast<std::size_t>(first + k) * width + x) * 4;
                for (int c = 0; c < 4; ++c) {
                    acc[c] += w[k] * p[c];
                }
            }
            // The filter rings past the input range: clamp, and keep colour within alpha.
            int alpha = std::clamp(static_cast<int>(std::lround(acc[3])), 0, 255);
            // Example: sums (260, -3, 120, 250) give alpha 250 and colours (250, 0, 120).
            for (int c = 0; c < 3; ++c) {
                out_row[x * 4 + c] =
                    static_cast<uchar>(std::clamp(static_cast<int>(std::lround(acc[c])), 0, alpha));
            }
            out_row[x * 4 + 3] = static_cast<uchar>(alpha);
        }
    }
    // The conversion undoes the premultiplication, so callers get straight RGBA8888.
    return out.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace velmora
