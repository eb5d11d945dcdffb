/*
 * Builds the application's QPalette for the light or dark appearance. Every colour group gets the
 * same colours, and the caller picks the selection colour.
 */
#include "platform/Appearance.h"

namespace platform::appearance {

QPalette windowPalette(bool dark, const QColor& highlight)
{
    QPalette p;
    const QColor window = dark ? QColor(30, 30, 32) : QColor(236, 236, 238);
    const QColor base = dark ? QColor(40, 40, 42) : QColor(255, 255, 255);
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    QColor placeholder = text;
    // Placeholder text is the text colour at a quarter of its opacity, so it stays readable on
    // either base.
    placeholder.setAlphaF(0.25);
    // All three groups get identical colours, so inactive and disabled widgets look the same as
    // active ones.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Button, dark ? QColor(58, 58, 60) : QColor(250, 250, 250));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    return p;
}

} // namespace platform::appearance
