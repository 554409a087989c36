#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class FormatId {
    Tiff,
    Gif,
    Jpeg,
    Pcx,
    Bmp,
    RawBitmap,
    Ico,
    Cur,
    Png,
    Dicom,
    Wmf,
    Emf,
    Tga,
    Pnm,
    Wbmp,
    Jp2,
    J2k,
    PostScript,
    Pdf,
    Dcx,
    CameraRaw,
    Psd,
    Iev,
    Lyr,
    All,
    HdPhoto,
};

struct FormatRow {
    FormatId id;
    std::string_view description;
    std::string_view extensions; // upper case, ";"-separated, empty for none
    bool readable;               // false: write-only rows, never decoded
};

// The picture format table, in its fixed order (also the Open dialog's order).
inline constexpr FormatRow kFormatTable[] = {
    {FormatId::Tiff, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", true},
    {FormatId::Gif, "CompuServe Bitmap", "GIF", true},
    {FormatId::Jpeg, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", true},
    {FormatId::Pcx, "PaintBrush", "PCX", true},
    {FormatId::Bmp, "Windows Bitmap", "BMP;DIB;RLE", true},
    {FormatId::RawBitmap, "Raw Bitmap", "", true},
    {FormatId::Ico, "Windows Icon", "ICO", true},
    {FormatId::Cur, "Windows Cursor", "CUR", true},
    {FormatId::Png, "Portable Network Graphics", "PNG", true},
    {FormatId::Dicom, "DICOM Bitmap", "DCM;DIC;DICOM;V2", true},
    {FormatId::Wmf, "Windows Metafile", "WMF", true},
    {FormatId::Emf, "Enhanced Windows Metafile", "EMF", true},
    {FormatId::Tga, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", true},
    {FormatId::Pnm, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", true},
    {FormatId::Wbmp, "Wireless Bitmap", "WBMP", true},
    {FormatId::Jp2, "JPEG2000", "JP2", true},
    {FormatId::J2k, "JPEG2000 Code Stream", "J2K;JPC;J2C", true},
    {FormatId::PostScript, "PostScript Level 2", "PS;EPS", false},
    {FormatId::Pdf, "Portable Document Format", "PDF", true},
    {FormatId::Dcx, "Multipage PCX", "DCX", true},
    {FormatId::CameraRaw, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",
     true},
    {FormatId::Psd, "Photoshop PSD", "PSD", true},
    {FormatId::Iev, "Vectorial objects", "IEV", true},
    {FormatId::Lyr, "Layers", "LYR", true},
    {FormatId::All, "Layers and objects", "ALL", true},
    {FormatId::HdPhoto, "Microsoft HD Photo", "WDP;HDP", true},
};

const FormatRow& formatRow(FormatId id);

// The extension of a file name: from the last "." after the last path
// delimiter, lower-cased, with its "."; empty when there is none.
std::string fileExtension(std::string_view fileName);

// The first row whose extension list holds `ext` (with or without its ".",
// any case); nothing when no row lists it.
std::optional<FormatId> formatForExtension(std::string_view ext);

// The video kinds recognised besides the table.
enum class VideoKind { None, Avi, DirectShow };
VideoKind videoKindForExtension(std::string_view ext); // ext as fileExtension() gives it

struct FilterEntry {
    std::string text;     // shown in the dialog
    std::string patterns; // ";"-separated
};

// The Open dialog's file type list, from the rows whose format has a reader in
// this build (and the video entries when video frames can be read).
std::vector<FilterEntry> openDialogFilter();
std::vector<FilterEntry> openDialogFilter(const std::function<bool(FormatId)>& hasReader,
                                          bool hasVideo);
// "text|patterns|text|patterns..." as the dialog's filter string.
std::string joinFilter(const std::vector<FilterEntry>& entries);

} // namespace qm
