#pragma once

#include <QRgb>

#include <span>

namespace qm::ribbon {

// Choice: a drop-down of checkable entries that the application fills at run time.
enum class ItemKind { Button, SubMenu, Edit, Choice };

// Item categories, in the bar manager's order.
enum class Category { Command, ImageEffects, Help };

// One command item, shared by every link that shows it.
struct ItemDef {
    const char* name; // component name, e.g. "dxBarButtonOCR"
    ItemKind kind;
    const char* caption;     // "&" marks the accelerator letter
    const char* hint;        // tooltip and accessible description; null: none
    const char* description; // null: none
    int shortcut;            // stored key code (0x4000 Ctrl, 0x8000 Alt, low byte the key); 0: none
    int picture;             // index into the picture list; -1: none
    Category category;
    int editWidth;                     // edit fields: fixed width; 0 fills the link's width
    const char* keyTip;                // letter typed in key-tip navigation; null: none
    std::span<const char* const> menu; // sub-menu: the names of its items, in order
};

// A link places an item on a bar.
struct LinkDef {
    const char* item;
    bool beginGroup = false; // a separator before it
    bool smallOnly = false;  // never takes the large-button form
    int width = 0;           // edit fields: the link's width
};

struct BarDef {
    const char* name;
    const char* caption;
    bool visible;
    std::span<const LinkDef> links;
};

struct ContextDef {
    const char* caption;
    QRgb colour;
};

struct GroupDef {
    const char* bar;
    const char* caption; // null: the bar's caption
};

struct TabDef {
    const char* name;
    const char* caption;
    const char* keyTip;
    int context; // -1: none
    std::span<const GroupDef> groups;
};

struct RibbonDef {
    std::span<const ContextDef> contexts;
    std::span<const TabDef> tabs;
    std::span<const BarDef> bars; // the bar manager's order, which shortcut dispatch follows
    std::span<const ItemDef> items;
    const char* quickAccessBar;
    int activeTab;
};

// The application's ribbon: tabs, contexts, bars and items as data.
const RibbonDef& quillmoorRibbon();

// Number of pictures in each picture list.
inline constexpr int kPictureCount = 29;

} // namespace qm::ribbon
