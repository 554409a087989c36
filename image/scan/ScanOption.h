#pragma once

#include <string>
#include <variant>
#include <vector>

namespace qm::scan {

// One setting of a device, as the device describes it. Values are scalar:
// bool, a number (integer or fixed point) or a string; options holding arrays
// (gamma tables and the like) are listed but not offered for editing.
struct ScanOption {
    enum class Type { Bool, Int, Fixed, String, Button, Group };
    enum class Unit { None, Pixel, Bit, Mm, Dpi, Percent, Microsecond };
    enum class Constraint { None, Range, WordList, StringList };

    int index = 0;           // the device's own option number
    std::string name;        // machine name ("resolution"); empty for groups
    std::string title;       // the device's title, shown to the user
    std::string description; // the device's longer help text
    Type type = Type::Int;
    Unit unit = Unit::None;
    int count = 1; // values held (more than 1 for arrays)

    bool active = true;   // false: not used in the current settings
    bool settable = true; // false: read-only (detected by the device)
    bool readable = true; // false: the value cannot be read back
    bool advanced = false;

    Constraint constraint = Constraint::None;
    double min = 0, max = 0, quant = 0; // Range
    std::vector<double> words;          // WordList
    std::vector<std::string> strings;   // StringList

    // Current value (for scalar options that can be read).
    bool boolValue = false;
    double number = 0;
    std::string text;

    bool isScalar() const { return count == 1 || type == Type::String; }
    // Shown in the scan dialog: a readable, scalar value or a button.
    bool isEditable() const {
        return type != Type::Group && settable &&
               (type == Type::Button || (readable && isScalar()));
    }
};

using OptionValue = std::variant<bool, double, std::string>;

// What setting an option reported back.
struct SetOutcome {
    bool ok = false;
    bool reloadOptions = false; // other options may have changed (activity, ranges)
    bool inexact = false;       // the device rounded the value
    std::string message;        // the device's reason when !ok
};

// The value nearest to `value` that the constraint allows (for ranges the
// quantisation grid counts from min), or `value` itself without a constraint.
double constrainNumber(const ScanOption& option, double value);

// Option names of the standard SANE set that the dialog shows first.
inline constexpr const char* kOptionSource = "source";
inline constexpr const char* kOptionMode = "mode";
inline constexpr const char* kOptionResolution = "resolution";
inline constexpr const char* kOptionTopLeftX = "tl-x";
inline constexpr const char* kOptionTopLeftY = "tl-y";
inline constexpr const char* kOptionBottomRightX = "br-x";
inline constexpr const char* kOptionBottomRightY = "br-y";

} // namespace qm::scan
