#pragma once

// Tesseract reads its model with the "C" number format. Models load on
// several threads at once (the pool's instances, the command line's workers),
// and the number format is the process's: the first guard to come in sets
// "C", the last to leave puts back what was there before the first.
namespace iev::plugin {

class CNumberFormat {
public:
    CNumberFormat();
    ~CNumberFormat();
    CNumberFormat(const CNumberFormat&) = delete;
    CNumberFormat& operator=(const CNumberFormat&) = delete;
};

} // namespace iev::plugin
