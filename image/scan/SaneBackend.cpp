/*
 * Connects the program's scanner interface to the SANE library. SaneBackend lists devices, opens
 * them as SaneDevice objects and keeps, per device id, the option values set with success, so a
 * reopened device gets them back. A SaneDevice turns option descriptors into ScanOption, writes
 * values in the word, string or button form each type needs, and scans by running sane_start,
 * sane_get_parameters and sane_read for each frame into a PageAssembler until the last frame ends.
 * The library starts with the first call that needs it and closes at program exit.
 */
#include "image/scan/SaneBackend.h"

#include "image/scan/PageAssembler.h"

#include "base/BrokenPipe.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace qm::scan {
namespace {

// sane_init may run only once per process in any useful way: keep one session
// for the whole run and end it when the program ends.
class SaneSession {
public:
    // A function-local static is built once, on first use, even with concurrent callers, and
    // destroyed at program exit.
    static bool ready() {
        static SaneSession session;
        return session.ok_;
    }

private:
    SaneSession() {
        // Backends talk through pipes and sockets; a cancelled scan closes one
        // end, which must not end the program.
        keepRunningOnBrokenPipe();
        SANE_Int version = 0;
        // If this fails, devices() returns an empty list and open() reports that scanner access
        // could not start.
        ok_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~SaneSession() {
        if (ok_)
            sane_exit();
    }
    bool ok_ = false;
};

// Strips spaces and tabs at both ends; null or all-blank text gives an empty string.
std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

ScanOption::Type typeOf(SANE_Value_Type t) {
    switch (t) {
    case SANE_TYPE_BOOL:
        return ScanOption::Type::Bool;
    case SANE_TYPE_INT:
        return ScanOption::Type::Int;
    case SANE_TYPE_FIXED:
        return ScanOption::Type::Fixed;
    case SANE_TYPE_STRING:
        return ScanOption::Type::String;
    case SANE_TYPE_BUTTON:
        return ScanOption::Type::Button;
    default:
        return ScanOption::Type::Group;
    }
}

ScanOption::Unit unitOf(SANE_Unit u) {
    switch (u) {
    case SANE_UNIT_PIXEL:
        return ScanOption::Unit::Pixel;
    case SANE_UNIT_BIT:
        return ScanOption::Unit::Bit;
    case SANE_UNIT_MM:
        return ScanOption::Unit::Mm;
    case SANE_UNIT_DPI:
        return ScanOption::Unit::Dpi;
    case SANE_UNIT_PERCENT:
        return ScanOption::Unit::Percent;
    case SANE_UNIT_MICROSECOND:
        return ScanOption::Unit::Microsecond;
    default:
        return ScanOption::Unit::None;
    }
}

double fromWord(SANE_Value_Type type, SANE_Word w) {
    // SANE fixed-point words carry 16 fractional bits; SANE_UNFIX turns them into doubles.
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

SANE_Word toWord(SANE_Value_Type type, double v) {
    // Integers round half away from zero: 2.5 gives 3, -2.5 gives -3.
    return type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(v < 0 ? v - 0.5 : v + 0.5);
}

FrameParams::Format formatOf(SANE_Frame f) {
    switch (f) {
    case SANE_FRAME_RGB:
        return FrameParams::Format::Rgb;
    case SANE_FRAME_RED:
        return FrameParams::Format::Red;
    case SANE_FRAME_GREEN:
        return FrameParams::Format::Green;
    case SANE_FRAME_BLUE:
        return FrameParams::Format::Blue;
    default:
        return FrameParams::Format::Gray;
    }
}

class SaneDevice : public ScanDevice {
public:
    SaneDevice(SaneBackend& backend, std::string id, std::string name, SANE_Handle handle)
        : backend_(backend), id_(std::move(id)), name_(std::move(name)), handle_(handle) {}
    ~SaneDevice() override { sane_close(handle_); }

    std::vector<ScanOption> options() override {
        std::vector<ScanOption> out;
        const int count = optionCount();
        // Option 0 holds the option count, so the real options start at index 1.
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
            if (!d)
                continue;
            out.push_back(describe(i, *d));
        }
        return out;
    }

    SetOutcome setOption(int index, const OptionValue& value) override {
        SetOutcome outcome;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, index);
        if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) {
            outcome.message = "This setting cannot be changed now";
            return outcome;
        }
        SANE_Int info = 0;
        SANE_Status status = SANE_STATUS_INVAL;
        switch (d->type) {
        case SANE_TYPE_BOOL: {
            // Any value that is not a bool sets false.
            SANE_Word w = std::holds_alternative<bool>(value) && std::get<bool>(value) ? SANE_TRUE
                                                                                       : SANE_FALSE;
            status = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, &w, &info);
            break;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED: {
            // Only single-word options are set; for an array option status stays INVAL and the
            // caller gets a failure.
            if (!std::holds_alternative<double>(value) || d->size != SANE_Int(sizeof(SANE_Word)))
                break;
            SANE_Word w = toWord(d->type, std::get<double>(value));
            status = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, &w, &info);
            break;
        }
        case SANE_TYPE_STRING: {
            if (!std::holds_alternative<std::string>(value) || d->size <= 0)
                break;
            // d->size counts the terminator, so the text is cut to size - 1 bytes and the buffer
            // stays NUL-terminated.
            std::vector<char> buffer(std::size_t(d->size), '\0');
            const std::string& s = std::get<std::string>(value);
            std::memcpy(buffer.data(), s.data(), std::min(s.size(), buffer.size() - 1));
            status =
                sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
            break;
        }
        case SANE_TYPE_BUTTON:
            status = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, nullptr, &info);
            break;
        default:
            break;
        }
        outcome.ok = status == SANE_STATUS_GOOD;
        // The backend may ask for all options to be read again, or may have rounded the value;
        // both reach the caller.
        outcome.reloadOptions = (info & SANE_INFO_RELOAD_OPTIONS) != 0;
        outcome.inexact = (info & SANE_INFO_INEXACT) != 0;
        if (!outcome.ok)
            outcome.message = sane_strstatus(status);
        else if (d->type != SANE_TYPE_BUTTON && d->name && *d->name)
            backend_.remember(id_, d->name, value);
        return outcome;
    }

    ScanResult scan(const ProgressFn& progress) override {
        ScanResult result = read(progress);
        sane_cancel(handle_); // ends the page in every case, as SANE asks
        return result;
    }

    // Sets the remembered values again, oldest first; failures are dropped
    // because a value may no longer fit once an earlier one changed.
    void restore(const SaneBackend::Remembered& values) {
        for (const auto& [name, value] : values) {
            const int index = indexOf(name);
            if (index > 0)
                setOption(index, value);
        }
    }

private:
    int optionCount() {
        SANE_Int count = 0;
        // Option 0's value is the number of options, itself included; 0 when it cannot be read.
        if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
            SANE_STATUS_GOOD)
            return 0;
        return count;
    }

    int indexOf(const std::string& name) {
        const int count = optionCount();
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
            if (d && d->name && name == d->name)
                return i;
        }
        return -1;
    }

    ScanOption describe(int index, const SANE_Option_Descriptor& d) {
        ScanOption o;
        o.index = index;
        o.name = d.name ? d.name : "";
        o.title = d.title ? d.title : "";
        o.description = d.desc ? d.desc : "";
        o.type = typeOf(d.type);
        o.unit = unitOf(d.unit);
        o.active = SANE_OPTION_IS_ACTIVE(d.cap);
        o.settable = SANE_OPTION_IS_SETTABLE(d.cap);
        o.readable = (d.cap & SANE_CAP_SOFT_DETECT) != 0;
        o.advanced = (d.cap & SANE_CAP_ADVANCED) != 0;
        const bool wordType =
            d.type == SANE_TYPE_BOOL || d.type == SANE_TYPE_INT || d.type == SANE_TYPE_FIXED;
        // Word options may be arrays: d->size in bytes over the word size gives the element count,
        // at least 1.
        o.count = wordType ? std::max<int>(1, d.size / int(sizeof(SANE_Word))) : 1;

        switch (d.constraint_type) {
        case SANE_CONSTRAINT_RANGE:
            if (d.constraint.range) {
                o.constraint = ScanOption::Constraint::Range;
                o.min = fromWord(d.type, d.constraint.range->min);
                o.max = fromWord(d.type, d.constraint.range->max);
                o.quant = fromWord(d.type, d.constraint.range->quant);
            }
            break;
        case SANE_CONSTRAINT_WORD_LIST:
            if (d.constraint.word_list) {
                o.constraint = ScanOption::Constraint::WordList;
                // The first element of a word list holds its length; the values follow.
                for (SANE_Int i = 1; i <= d.constraint.word_list[0]; ++i)
                    o.words.push_back(fromWord(d.type, d.constraint.word_list[i]));
            }
            break;
        case SANE_CONSTRAINT_STRING_LIST:
            if (d.constraint.string_list) {
                o.constraint = ScanOption::Constraint::StringList;
                // The string list ends with a null pointer.
                for (const SANE_String_Const* s = d.constraint.string_list; *s; ++s)
                    o.strings.emplace_back(*s);
            }
            break;
        default:
            break;
        }

        // Inactive or unreadable options keep the default values of ScanOption.
        if (!o.active || !o.readable)
            return o;
        if (wordType && o.count == 1) {
            SANE_Word w = 0;
            if (sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, &w, nullptr) ==
                SANE_STATUS_GOOD) {
                o.boolValue = w != 0;
                o.number = fromWord(d.type, w);
            }
        } else if (d.type == SANE_TYPE_STRING && d.size > 0) {
            // One extra byte keeps the text terminated even if the backend fills all d->size
            // bytes.
            std::vector<char> buffer(std::size_t(d.size) + 1, '\0');
            if (sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, buffer.data(),
                                    nullptr) == SANE_STATUS_GOOD)
                o.text = buffer.data();
        }
        return o;
    }

    double resolution() {
        // Tries the shared resolution first, then the horizontal one; 0 when neither is usable,
        // and the PDF writer takes such a picture as 300 dpi.
        for (const char* name : {SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION}) {
            const int index = indexOf(name);
            if (index <= 0)
                continue;
            const ScanOption o = describe(index, *sane_get_option_descriptor(handle_, index));
            if (o.active && o.count == 1)
                return o.number;
        }
        return 0;
    }

    ScanResult failure(SANE_Status status) {
        if (status == SANE_STATUS_CANCELLED)
            return {ScanResult::Status::Cancelled, {}, {}};
        // An I/O error is reported as a lost connection, naming the device.
        if (status == SANE_STATUS_IO_ERROR)
            return {ScanResult::Status::Lost,
                    {},
                    "The connection to the device \"" + name_ + "\" was lost during the scan (" +
                        sane_strstatus(status) + ")"};
        return {ScanResult::Status::Failed, {}, sane_strstatus(status)};
    }

    ScanResult read(const ProgressFn& progress) {
        const double dpi = resolution();
        PageAssembler page;
        std::vector<SANE_Byte> buffer(64 * 1024);
        // progress receives bytes received and expected (-1 when unknown) and returns false to
        // cancel; without a callback the scan never cancels.
        const auto goOn = [&] {
            return !progress || progress(page.receivedBytes(), page.expectedBytes());
        };
        // One pass per frame: a scanner sending red, green and blue separately needs sane_start
        // again for each plane.
        for (;;) {
            if (!goOn())
                return {ScanResult::Status::Cancelled, {}, {}};
            SANE_Status status = sane_start(handle_);
            if (status != SANE_STATUS_GOOD)
                return failure(status);
            SANE_Parameters p{};
            status = sane_get_parameters(handle_, &p);
            if (status != SANE_STATUS_GOOD)
                return failure(status);
            FrameParams frame;
            frame.format = formatOf(p.format);
            frame.lastFrame = p.last_frame != SANE_FALSE;
            frame.bytesPerLine = p.bytes_per_line;
            frame.pixelsPerLine = p.pixels_per_line;
            frame.lines = p.lines < 0 ? -1 : p.lines;
            frame.depth = p.depth;
            // Frame types past blue are unknown to FrameParams, so they fail here with the format
            // message; otherwise the assembler's error is passed on.
            if (p.format > SANE_FRAME_BLUE || !page.beginFrame(frame))
                return {ScanResult::Status::Failed,
                        {},
                        page.error().empty()
                            ? "The device sends a picture format that is not supported"
                            : page.error()};
            for (;;) {
                SANE_Int length = 0;
                status = sane_read(handle_, buffer.data(), SANE_Int(buffer.size()), &length);
                // EOF ends the current frame, not necessarily the page.
                if (status == SANE_STATUS_EOF)
                    break;
                if (status != SANE_STATUS_GOOD)
                    return failure(status);
                if (length > 0 && !page.append(buffer.data(), std::size_t(length)))
                    return {ScanResult::Status::Failed, {}, page.error()};
                // Checked after every chunk, so a cancel takes effect within one 64 KiB read.
                if (!goOn())
                    return {ScanResult::Status::Cancelled, {}, {}};
            }
            // Another frame is started only while the current one is not flagged as the last.
            if (page.onLastFrame())
                break;
        }
        Picture picture = page.finish(dpi);
        if (picture.isEmpty())
            return {ScanResult::Status::Failed, {}, page.error()};
        return {ScanResult::Status::Done, std::move(picture), {}};
    }

    SaneBackend& backend_;
    std::string id_, name_;
    SANE_Handle handle_;
};

} // namespace

void SaneBackend::remember(const std::string& deviceId, const std::string& option,
                           const OptionValue& value) {
    Remembered& list = remembered_[deviceId];
    // Dropping the older entry and appending keeps the list ordered by time of last change, so
    // restore() sets the newest values last.
    std::erase_if(list, [&](const auto& entry) { return entry.first == option; });
    list.emplace_back(option, value);
}

std::vector<DeviceEntry> SaneBackend::devices() {
    std::vector<DeviceEntry> out;
    if (!SaneSession::ready())
        return out;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return out;
    for (int i = 0; list[i]; ++i) {
        const SANE_Device& d = *list[i];
        DeviceEntry e;
        e.id = d.name ? d.name : "";
        const std::string vendor = trimmed(d.vendor), model = trimmed(d.model);
        // Vendor and model are trimmed and joined; when both are blank the id serves as the name.
        e.name = trimmed((vendor + " " + model).c_str());
        if (e.name.empty())
            e.name = e.id;
        // place is the device's position in the list SANE returned.
        e.place = i;
        e.iface = DeviceInterface::Sane;
        e.kind = deviceKindFrom(d.type ? d.type : "", e.name + " " + e.id);
        out.push_back(std::move(e));
    }
    return out;
}

std::unique_ptr<ScanDevice> SaneBackend::open(const DeviceEntry& device, std::string& error) {
    if (!SaneSession::ready()) {
        error = "Scanner access could not be started";
        return nullptr;
    }
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(device.id.c_str(), &handle);
    if (status != SANE_STATUS_GOOD || !handle) {
        error = sane_strstatus(status);
        return nullptr;
    }
    auto opened = std::make_unique<SaneDevice>(*this, device.id, device.name, handle);
    if (auto it = remembered_.find(device.id); it != remembered_.end()) {
        // restore() calls setOption(), which calls remember() and rewrites this very list, so it
        // replays a copy.
        const Remembered values = it->second; // restore() records them again
        opened->restore(values);
    }
    return opened;
}

ScanBackend& platformScanBackend() {
    // One backend for the whole program, built on the first call.
    static SaneBackend backend;
    return backend;
}

} // namespace qm::scan
