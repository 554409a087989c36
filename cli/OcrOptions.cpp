/*
 * Turns the ocr subcommand's arguments into OcrOptions. The options are consumed first, and every
 * other argument, including --page, goes on to parsePictureFiles. After that, combinations that
 * conflict are rejected, and -j gets its default. Each failure writes one line to io.err and
 * returns false.
 */
#include "cli/OcrOptions.h"

#include "base/Cores.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ostream>

namespace qm::cli {

namespace {

// Parses four comma-separated ints with nothing else around them and turns W and H into an
// inclusive right and bottom edge. For example, "10,20,30,40" gives {10, 20, 39, 59}.
bool parseRect(const std::string& s, PixelRect& rect) {
    int v[4];
    const char* p = s.data();
    const char* end = s.data() + s.size();
    for (int i = 0; i < 4; ++i) {
        const auto [next, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc())
            return false;
        p = next;
        if (i < 3) {
            if (p == end || *p != ',')
                return false;
            ++p;
        }
    }
    // X + W - 1 and Y + H - 1 must fit in an int, so X may be at most INT32_MAX - W.
    if (p != end || v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 || v[0] > INT32_MAX - v[2] ||
        v[1] > INT32_MAX - v[3])
        return false;
    rect = {v[0], v[1], v[0] + v[2] - 1, v[1] + v[3] - 1};
    return true;
}

// The whole string must be a number from 1 to kMaxJobs, so "4x", "0" and "17" are all refused.
bool parseJobs(const std::string& s, int& jobs) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), jobs);
    return ec == std::errc() && end == s.data() + s.size() && jobs >= 1 && jobs <= kMaxJobs;
}

} // namespace

int defaultJobs() {
    return std::clamp(usableCores(), 1, kMaxJobs);
}

bool parseOcrArgs(std::span<const std::string> args, OcrOptions& o, const Streams& io) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Whether a following argument exists to serve as this option's value.
        const bool hasValue = i + 1 < args.size();
        if (a == "--pdf") {
            if (!hasValue) {
                io.err << "--pdf needs the name of the PDF file to write\n";
                return false;
            }
            // The next argument is taken as the name whatever it looks like, even if it starts
            // with a dash.
            o.pdfOut = args[++i];
        } else if (a == "--rect") {
            PixelRect r;
            if (!hasValue || !parseRect(args[i + 1], r)) {
                io.err << "--rect needs X,Y,W,H with X, Y of 0 or more and W, H of 1 or more\n";
                return false;
            }
            o.rect = r;
            ++i;
        } else if (a == "--lang") {
            if (!hasValue || args[i + 1].empty()) {
                io.err << "--lang needs language codes, e.g. deu or deu+eng\n";
                return false;
            }
            o.language = args[++i];
        } else if (a == "--timings") {
            o.timings = true;
        } else if (a == "--all-pages") {
            o.allPages = true;
        } else if (a == "-j" || a == "--jobs" || (a.starts_with("-j") && a.size() > 2)) {
            const bool joined = a.size() > 2 && a[1] == 'j';
            if ((!joined && !hasValue) || !parseJobs(joined ? a.substr(2) : args[++i], o.jobs)) {
                io.err << "-j needs a number from 1 to " << kMaxJobs << "\n";
                return false;
            }
        } else {
            rest.push_back(a);
        }
    }
    int page = 0;
    bool pageGiven = false;
    if (!parsePictureFiles(rest, o.files, page, pageGiven, io))
        return false;
    // o.page is set only when --page was given, so even "--page 0" counts as given in the checks
    // below.
    if (pageGiven)
        o.page = page;
    if (o.pdfOut && (o.rect || o.page)) {
        io.err << "--pdf recognises every page: it takes no --page or --rect\n";
        return false;
    }
    if (o.pdfOut && o.files.size() > 1) {
        io.err << "--pdf makes one PDF of one file's pages: give only one FILE\n";
        return false;
    }
    if (o.allPages && o.page) {
        io.err << "--all-pages reads every page: it takes no --page\n";
        return false;
    }
    // 0 is the value when -j was not given.
    if (o.jobs == 0)
        o.jobs = defaultJobs();
    return true;
}

} // namespace qm::cli
