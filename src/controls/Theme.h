#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The look every view shares: the palette for light and dark appearance,
// type sizes, corner radii and animation durations. The application sets
// `dark` and `reduceMotion` from the desktop's appearance. While motion is
// reduced every duration is 0, so fades and transitions land at once.
//
// The colours carry the names of the palette roles they fill (`ContentView`
// hands them to its palette, which every item inside inherits), except the
// role `dark`, here `darkShade`, because `dark` says which appearance is on.
//
// OrvaneLauncherApp sets `dark` and `reduceMotion` from DesktopAppearance
// and follows the desktop as it changes; views never pass them along. With
// every duration 0, behaviours and transitions need no switch of their own
// (the page change also skips its timer, so it is synchronous). Tests set
// the inputs through ViewFixture::theme().
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

    Q_PROPERTY(QColor window READ window NOTIFY darkChanged)
    Q_PROPERTY(QColor windowText READ windowText NOTIFY darkChanged)
    Q_PROPERTY(QColor text READ text NOTIFY darkChanged)
    Q_PROPERTY(QColor placeholderText READ placeholderText NOTIFY darkChanged)
    Q_PROPERTY(QColor base READ base NOTIFY darkChanged)
    Q_PROPERTY(QColor alternateBase READ alternateBase NOTIFY darkChanged)
    Q_PROPERTY(QColor button READ button NOTIFY darkChanged)
    Q_PROPERTY(QColor buttonText READ buttonText NOTIFY darkChanged)
    Q_PROPERTY(QColor light READ light NOTIFY darkChanged)
    Q_PROPERTY(QColor midlight READ midlight NOTIFY darkChanged)
    Q_PROPERTY(QColor mid READ mid NOTIFY darkChanged)
    Q_PROPERTY(QColor darkShade READ darkShade NOTIFY darkChanged)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY darkChanged)
    Q_PROPERTY(QColor highlightedText READ highlightedText CONSTANT)
    Q_PROPERTY(QColor link READ link NOTIFY darkChanged)
    Q_PROPERTY(QColor toolTipBase READ toolTipBase NOTIFY darkChanged)
    Q_PROPERTY(QColor toolTipText READ toolTipText NOTIFY darkChanged)

    // Pixel sizes: the about tab's title; tab buttons and the status
    // banner; running text; help popovers; the window buttons' glyphs.
    Q_PROPERTY(int titleFontSize READ titleFontSize CONSTANT)
    Q_PROPERTY(int headlineFontSize READ headlineFontSize CONSTANT)
    Q_PROPERTY(int bodyFontSize READ bodyFontSize CONSTANT)
    Q_PROPERTY(int footnoteFontSize READ footnoteFontSize CONSTANT)
    Q_PROPERTY(int captionFontSize READ captionFontSize CONSTANT)

    // Corners: the glass panels (sidebar, status banner); the notice toast;
    // popups, popovers and the default focus ring; framed buttons.
    Q_PROPERTY(int panelRadius READ panelRadius CONSTANT)
    Q_PROPERTY(int toastRadius READ toastRadius CONSTANT)
    Q_PROPERTY(int popupRadius READ popupRadius CONSTANT)
    Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)

    // Milliseconds, 0 while motion is reduced: each half of a page change
    // (out, then in); a tab button's hover tint, and its other changes; a
    // toolbar icon's hover highlight; the notice toast's fade; a spinning
    // toolbar icon finishing its turn; the tunnel grid's inserts, removes
    // and moves; a tunnel card's hover cross-fade and its traffic row; the
    // popup layer's fade in and out.
    Q_PROPERTY(int pageFadeDuration READ pageFadeDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int tabHoverDuration READ tabHoverDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int tabChangeDuration READ tabChangeDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int iconHighlightDuration READ iconHighlightDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int toastFadeDuration READ toastFadeDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int iconSettleDuration READ iconSettleDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int gridChangeDuration READ gridChangeDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int cardDetailDuration READ cardDetailDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int popupFadeDuration READ popupFadeDuration NOTIFY reduceMotionChanged)

public:
    // No default: QML would build its own instance with it instead of
    // asking create().
    explicit Theme(QObject *parent);

    // The engine's instance, the one its views read. The application sets
    // it up before it loads its first view, when the engine has not yet
    // imported this module (and Qt 6.4 cannot look the singleton up then),
    // so the engine owns it as a child and the views receive that one.
    static Theme *in(QQmlEngine &engine);
    static Theme *create(QQmlEngine *engine, QJSEngine *);

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);

    QColor window() const { return pick("#ececee", "#1e1e21"); }
    QColor windowText() const { return pick("#1d1d1f", "#ececee"); }
    QColor text() const { return windowText(); }
    QColor placeholderText() const { return pick("#80000000", "#8cffffff"); }
    QColor base() const { return pick("#fbfbfc", "#2b2b2f"); }
    QColor alternateBase() const { return pick("#f2f2f4", "#323237"); }
    QColor button() const { return pick("#f8f8f9", "#3a3a40"); }
    QColor buttonText() const { return windowText(); }
    QColor light() const { return pick("#ffffff", "#505056"); }
    QColor midlight() const { return pick("#f0f0f2", "#444449"); }
    QColor mid() const { return pick("#c8c8cc", "#4a4a50"); }
    QColor darkShade() const { return pick("#9a9aa0", "#18181b"); }
    QColor shadow() const { return QColor(0, 0, 0); }
    QColor highlight() const { return pick("#2f7fd6", "#3a8ee6"); }
    QColor highlightedText() const { return QColor(255, 255, 255); }
    QColor link() const { return pick("#1f6fd0", "#5aa9ff"); }
    QColor toolTipBase() const { return base(); }
    QColor toolTipText() const { return windowText(); }

    int titleFontSize() const { return 22; }
    int headlineFontSize() const { return 16; }
    int bodyFontSize() const { return 13; }
    int footnoteFontSize() const { return 12; }
    int captionFontSize() const { return 11; }

    int panelRadius() const { return 12; }
    int toastRadius() const { return 9; }
    int popupRadius() const { return 6; }
    int buttonRadius() const { return 5; }

    int pageFadeDuration() const { return motion(100); }
    int tabHoverDuration() const { return motion(250); }
    int tabChangeDuration() const { return motion(200); }
    int iconHighlightDuration() const { return motion(100); }
    int toastFadeDuration() const { return motion(300); }
    int iconSettleDuration() const { return motion(350); }
    int gridChangeDuration() const { return motion(300); }
    int cardDetailDuration() const { return motion(150); }
    int popupFadeDuration() const { return motion(100); }

Q_SIGNALS:
    void darkChanged();
    void reduceMotionChanged();

private:
    // Colours as "#rrggbb" or "#aarrggbb", as QML writes them.
    QColor pick(const char *light, const char *dark) const
    {
        return QColor::fromString(QLatin1StringView(m_dark ? dark : light));
    }
    int motion(int milliseconds) const { return m_reduceMotion ? 0 : milliseconds; }

    bool m_dark = false;
    bool m_reduceMotion = false;
};
