#pragma once
// The palette roles a rule may ask for. The rules stay free of any toolkit;
// the widgets turn a role into the design kit's colour for the current look.

enum class Ink {
    none,
    text,
    text2,
    text3,
    accent,
    accentText,
    accentSoft,
    onAccent,
    ok,
    warn,
    danger,
    line,
    line2,
    fill,
    panel,
    sunken,
    hover,
    clear,
};
