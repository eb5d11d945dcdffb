/*
 * Exercises the form building blocks (check boxes, disclosure groups, wrapping and cut-short text,
 * dividers, text fields and their editing menu, card headers, chips, stat rows, tiles, segmented
 * choices and sliders) by building them under a plain root widget, driving them with QTest clicks
 * and keys, and then reading back bound values, tooltips, visibility or rendered pixels. Many
 * controls take a binding made of a getter and a setter, and the tests check that they draw what
 * the getter returns after the setter runs, not what the click asked for. Replaced children are
 * checked through QPointer after deferred deletes are flushed, and the last test writes a gallery
 * image of the controls in their enabled and disabled states.
 */
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Gauges.h"
#include "design/Paint.h"
#include "design/Rows.h"
#include "design/SegmentedChoice.h"
#include "design/Sliders.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/Tiles.h"

#include "DesignTest.h"

#include <QLabel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <functional>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class FormsTest : public DesignTest {
protected:
    // Delivers every pending DeferredDelete at once, so a widget handed to deleteLater is really
    // gone before a QPointer to it is tested; without this the old widget would still exist until
    // an event loop ran.
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(FormsTest, ACheckBoxShowsWhatItsOwnerHoldsNotWhatWasClicked)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        bool value = false;
        bool refuse = false;
        QWidget root;
        root.setPalette(Theme::appearancePalette(dark));
        KVMAccentRoot::install(&root);
        Theme::setSetting(Theme::kAccentKey, QString("green"));
        // The setter writes only while refuse is false, so a refused click leaves value unchanged,
        // and because the box draws from the getter its colour must stay as well.
        auto* box = new CheckBox("Tüm uygulamaları göster", {[&] { return value; }, [&](bool on) {
                                                                  if (!refuse)
                                                                      value = on;
                                                              }},
                                 &root);
        // The box sits at the root's origin at its preferred size, so boxRect coordinates can be
        // used directly in the root's rendered image.
        box->setGeometry(QRect(QPoint(0, 0), box->sizeHint()));
        const QColor green = systemColor(SystemColor::green, dark);
        // Renders the whole root at a pixel ratio of 2 and samples two units inside the box's left
        // edge at its vertical middle, which lies inside the box's fill rather than on any check
        // mark.
        const auto boxColour = [&] {
            const QImage img = render(&root, box->sizeHint(), 2.0);
            const QRectF r = box->boxRect();
            return at(img, r.left() + 2, r.center().y());
        };
        // Unchecked, the sampled colour is far from the green accent (a distance above 150);
        // checked, it falls within 20 of it.
        EXPECT_GT(distance(boxColour(), green), 150);

        QTest::mouseClick(box, Qt::LeftButton, {}, box->boxRect().center().toPoint());
        EXPECT_TRUE(value);
        EXPECT_LT(distance(boxColour(), green), 20);
        // Three units from the right end the click lands on the title, not the box, and still
        // flips the bound value from true back to false.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2)); // on the title
        EXPECT_FALSE(value);
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(value);

        refuse = true; // the owner keeps its value: the box stays as it is
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(value);
        EXPECT_LT(distance(boxColour(), green), 20);

        // Disabled with refuse cleared, a click could reach the setter only if the box still took
        // input, so value staying true proves it takes none, and a distance above 40 from green
        // shows the drawing is dimmed.
        box->setEnabled(false);
        refuse = false;
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(value) << "a disabled box takes no clicks";
        EXPECT_GT(distance(boxColour(), green), 40) << "and looks faded";
    }
}

TEST_F(FormsTest, ADisclosureGroupShowsItsContentWhileExpanded)
{
    bool expanded = false;
    auto* content = new QLabel("içerik");
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    auto* group = new DisclosureGroup("Gizlenen girişler (2)", {[&] { return expanded; }, [&](bool on) { expanded = on; }},
                                      content);
    column->addWidget(group);
    // The render lays out and shows the root, so isVisible reflects the group's own decision to
    // hide content while collapsed.
    render(&root, {240, 80}, 1.0);
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(group->chevron()->symbol(), "chevron.right");

    // The whole header row is the tap target, its far end too.
    QTest::mouseClick(group->header(), Qt::LeftButton, {}, QPoint(group->header()->width() - 2, 4));
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(group->chevron()->symbol(), "chevron.down");
    QTest::keyClick(group->header(), Qt::Key_Space);
    EXPECT_FALSE(expanded);
    EXPECT_FALSE(content->isVisible());

    // The owner changed it: refresh follows.
    expanded = true;
    // refresh reads the getter again after the owner changed the bound value behind the group's
    // back; it makes no setter call.
    group->refresh();
    EXPECT_TRUE(content->isVisible());
    group->setTitle("Gizlenen girişler (3)");

    // New content in place of the old, which is deleted later.
    QPointer<QWidget> old = content;
    auto* fresh = new QLabel("yeni");
    // setContent swaps in the new widget and hands the old one to deleteLater, which is why
    // deferred deletes are flushed before the QPointer turns null.
    group->setContent(fresh);
    runDeferredDeletes();
    EXPECT_FALSE(old);
    EXPECT_TRUE(fresh->isVisible());

    // Without a binding it keeps its own state; with a custom header row.
    auto* own = new DisclosureGroup(new QLabel("Uygulamalar"), BoolBinding{}, new QLabel("liste"));
    column->addWidget(own);
    render(&root, {240, 120}, 1.0);
    EXPECT_FALSE(own->isExpanded());
    QTest::mouseClick(own->header(), Qt::LeftButton);
    EXPECT_TRUE(own->isExpanded());
    EXPECT_TRUE(own->content()->isVisible());
}

TEST_F(FormsTest, WrappingTextTakesTheLinesItNeeds)
{
    const QString text = "Günde bir kez bakar; yeni sürüm varsa kurmadan önce sorar. Bu metin dar bir kartta birkaç "
                         "satıra bölünür.";
    WrappingText wrapping(text, design::calloutFont(), TextLine::Tone::tertiary);
    // At 4000 units the whole text fits on one line; at 150 it needs at least three lines, so the
    // height for 150 must exceed the height for 400.
    EXPECT_EQ(wrapping.lineCount(4000), 1);
    EXPECT_GE(wrapping.lineCount(150), 3);
    EXPECT_GT(wrapping.heightForWidth(150), wrapping.heightForWidth(400));
    EXPECT_EQ(wrapping.shownColor(), tertiaryColor(&wrapping));
    // The tertiary tone is drawn with a lower alpha than the secondary tone.
    EXPECT_LT(wrapping.shownColor().alphaF(), secondaryColor(&wrapping).alphaF());

    // In a layout, its height follows the width the layout gives it, and every line is drawn.
    QWidget column;
    auto* l = new QVBoxLayout(&column);
    // With zero margins the text starts at y 0, so line k occupies the band from k times the line
    // spacing to k+1 times it.
    l->setContentsMargins(0, 0, 0, 0);
    auto* inLayout = new WrappingText(text, design::calloutFont(), TextLine::Tone::primary);
    l->addWidget(inLayout);
    l->addStretch();
    const QImage img = render(&column, {150, 200}, 1.0);
    EXPECT_EQ(inLayout->height(), inLayout->heightForWidth(150));
    const qreal lineHeight = QFontMetricsF(design::calloutFont()).lineSpacing();
    const int lines = inLayout->lineCount(150);
    const QColor ink = Theme::appearancePalette(false).color(QPalette::WindowText);
    // Within the band of the last line some pixel comes within 120 of the ink colour; two units
    // below that band, the closest pixel to the ink is no closer than the window colour itself, so
    // nothing is drawn there.
    EXPECT_LT(nearest(img, QRectF(0, (lines - 1) * lineHeight, 150, lineHeight), ink), 120) << "the last line";
    EXPECT_EQ(nearest(img, QRectF(0, lines * lineHeight + 2, 150, 20), ink),
              distance(Theme::appearancePalette(false).color(QPalette::Window), ink))
        << "nothing below it";
}

TEST_F(FormsTest, ACutShortTextCarriesTheWholeTextAsItsTooltip)
{
    const QString whole = "MacBook Pro Hoparlörleri";
    const QString tail = "1920 × 1080 HiDPI · 60 Hz";
    struct Case {
        const char* name;
        // Builds the widget under the given root; the loop then resizes it to width units at its
        // preferred height.
        std::function<QWidget*(QWidget*)> make; // laid out at `width`
        int width;
        QString tip;
    };
    const Case cases[] = {
        {"a line with room", [&](QWidget* r) { return new TextLine(whole, design::calloutFont(), TextLine::Tone::primary, r); },
         400, {}},
        {"a narrow line", [&](QWidget* r) { return new TextLine(whole, design::calloutFont(), TextLine::Tone::primary, r); },
         60, whole},
        {"a line its owner explains", [&](QWidget* r) {
             auto* line = new TextLine(whole, design::calloutFont(), TextLine::Tone::primary, r);
             line->setToolTip("Kendi açıklaması");
             return line;
         }, 60, "Kendi açıklaması"},
        {"a wrapped text, narrow but whole", [&](QWidget* r) { return new WrappingText(whole, design::calloutFont(), TextLine::Tone::primary, r); },
         60, {}},
        {"a tile with room", [&](QWidget* r) { return new TileLabel("display", "Ekran", tail, false, Tint(), r); }, 400, {}},
        {"a tile cutting its subtitle", [&](QWidget* r) { return new TileLabel("display", "Ekran", tail, false, Tint(), r); },
         110, "Ekran\n" + tail},
        {"a tile cutting its title", [&](QWidget* r) { return new TileLabel("bolt.fill", whole, std::nullopt, false, Tint(), r); },
         90, whole},
    };
    // Each case expects an automatic tooltip only when text is cut: an elided line carries its
    // whole text, a tooltip set by the owner is left alone, a wrapped text never cuts, and a tile
    // whose subtitle is cut carries its title and subtitle on two lines, while one whose title is
    // cut carries just the title.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget root;
        QWidget* w = c.make(&root);
        root.show(); // a hidden widget hears of its size only when shown
        // The resize after show delivers the resize event in which the widget decides whether its
        // text is cut and sets or clears its tooltip.
        w->resize(c.width, w->sizeHint().height());
        EXPECT_EQ(w->toolTip(), c.tip);
    }

    // The tip follows the text: a shorter one that fits takes it away.
    QWidget root;
    auto* line = new TextLine(whole, design::calloutFont(), TextLine::Tone::primary, &root);
    root.show();
    line->resize(60, line->sizeHint().height());
    ASSERT_EQ(line->toolTip(), whole);
    // After the short text replaces the long one at the same 60-unit width it fits, so the
    // automatic tooltip is cleared.
    line->setText("Açık");
    EXPECT_EQ(line->toolTip(), QString());
}

TEST_F(FormsTest, ADividerIsAHairlineOfTheSeparatorColour)
{
    for (bool dark : {false, true}) {
        QWidget root;
        root.setPalette(Theme::appearancePalette(dark));
        auto* l = new QVBoxLayout(&root);
        // The 10-unit top margin puts the divider's row at y 10 of the image.
        l->setContentsMargins(0, 10, 0, 0);
        auto* divider = new Divider(1.0);
        l->addWidget(divider);
        l->addStretch();
        const QImage img = render(&root, {100, 30}, 1.0);
        // A width of 1.0 gives a divider one pixel tall at pixel ratio 1; row 10 differs from the
        // window colour by more than 10, while row 12 shows the window colour exactly.
        EXPECT_EQ(divider->height(), 1);
        const QColor window = Theme::appearancePalette(dark).color(QPalette::Window);
        EXPECT_GT(distance(at(img, 50, 10), window), 10);
        EXPECT_EQ(at(img, 50, 12), window);
    }
}

TEST_F(FormsTest, ATextFieldReportsEditsButNotSyncs)
{
    TextField field("Cihaz adı ekle");
    QSignalSpy edited(&field, &QLineEdit::textEdited);
    // syncText sets the text from the owner's side without emitting textEdited, so an owner
    // echoing its value back sees no edit.
    field.syncText("Oyun bilgisayarı");
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(field.placeholderText(), "Cihaz adı ekle");
    QTest::keyClick(&field, Qt::Key_End);
    // End moves the cursor past the synced text, so the space and the digit are appended, each
    // keystroke emitting one textEdited, two in all.
    QTest::keyClicks(&field, " 2");
    EXPECT_EQ(edited.count(), 2);
    EXPECT_EQ(field.text(), "Oyun bilgisayarı 2");
}

// The field's editing menu takes the appearance of the window the field is in, dark or light.
TEST_F(FormsTest, ATextFieldsMenuIsInItsWindowsAppearance)
{
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget root;
        KVMAccentRoot::install(&root)->setDark(dark);
        auto* column = new QVBoxLayout(&root);
        auto* field = new TextField("Cihaz adı ekle");
        column->addWidget(field);
        field->setText("Oyun bilgisayarı");
        root.show();
        processEvents();
        // A mouse-reason context menu event at the field's centre opens the editing menu, which is
        // then found as the application's active popup.
        QContextMenuEvent click(QContextMenuEvent::Mouse, field->rect().center(), field->mapToGlobal(field->rect().center()));
        QApplication::sendEvent(field, &click);
        processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "the editing menu is open";
        EXPECT_FALSE(menu->actions().isEmpty());
        // The four palette roles of the menu must equal those of the root whose accent root was
        // switched to dark or light.
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Text, QPalette::WindowText})
            EXPECT_EQ(menu->palette().color(role), root.palette().color(role)) << role;
        EXPECT_EQ(isDark(menu), dark);
        // An unavailable entry (nothing to undo) reads fainter than an available one: its
        // strongest text pixel stands less apart from the menu's background.
        const QImage shot = menu->grab().toImage();
        const QColor background = menu->palette().color(QPalette::Window);
        // For the first entry whose text, with its '&' mnemonic markers removed, starts with the
        // given words, finds the largest gray-level difference from the menu background inside
        // that entry's rectangle; no matching entry records a failure and returns 0.
        auto strongestInk = [&](const QString& text) {
            for (QAction* action : menu->actions()) {
                if (!action->text().remove('&').startsWith(text))
                    continue;
                const QRect r = menu->actionGeometry(action);
                int most = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        most = std::max(most, std::abs(qGray(shot.pixel(x, y)) - qGray(background.rgb())));
                return most;
            }
            ADD_FAILURE() << "no entry " << text.toStdString();
            return 0;
        };
        const int unavailable = strongestInk("Undo"), available = strongestInk("Select All");
        // An available entry must reach a difference above 150, and the unavailable one less than
        // half of the available one.
        EXPECT_GT(available, 150);
        EXPECT_LT(unavailable, available / 2);
        // Closes the popup before the next appearance, so the next round's active popup is a fresh
        // menu.
        menu->close();
        processEvents();
    }
}

TEST_F(FormsTest, BuiltControlsChangeInPlace)
{
    // A card header's trailing view is replaced; the old one goes later.
    CardHeader header("Ses", "speaker.wave.2", Tint(SystemColor::gray), new QLabel("eski"));
    QPointer<QWidget> old = header.trailing();
    auto* chip = new StatusChip("Etkin", "checkmark.circle.fill", Tint(SystemColor::green));
    // setTrailing reparents the chip into the header and hands the old trailing view to
    // deleteLater.
    header.setTrailing(chip);
    runDeferredDeletes();
    EXPECT_FALSE(old);
    EXPECT_EQ(header.trailing(), chip);
    EXPECT_EQ(chip->parentWidget(), &header);
    header.setTitle("Çıkış");
    EXPECT_EQ(header.titleLine()->text(), "Çıkış");

    const int narrow = chip->sizeHint().width();
    chip->setText("Bağlı değil");
    chip->setTint(Tint(SystemColor::orange));
    // Longer chip text widens its size hint, and its accessible name follows the new text.
    EXPECT_GT(chip->sizeHint().width(), narrow);
    EXPECT_EQ(chip->accessibleName(), "Bağlı değil");

    StatRow stat("Sağlık", "%92");
    // A stat row has no secondary line until a first setSecondary creates one; setting nullopt
    // afterwards only hides that line.
    EXPECT_EQ(stat.secondaryLine(), nullptr);
    stat.setSecondary(QString("4500 mAh"));
    ASSERT_NE(stat.secondaryLine(), nullptr);
    EXPECT_EQ(stat.secondaryLine()->text(), "4500 mAh");
    stat.setSecondary(std::nullopt);
    EXPECT_TRUE(stat.secondaryLine()->isHidden());
    stat.setValue("%91");
    EXPECT_EQ(stat.valueLine()->text(), "%91");

    // A tile's texts, and a disabled tile takes no taps.
    int taps = 0;
    ControlTile tile("bolt.fill", "Şarj", std::nullopt, false, Tint(), [&] { ++taps; });
    render(&tile, {200, 50}, 1.0);
    tile.setSubtitle(QString("%80'e kadar"));
    tile.setTitle("Şarj sınırı");
    // The tile's accessible name joins its title and subtitle with a comma, and after a render the
    // subtitle has a non-empty rectangle.
    EXPECT_EQ(tile.accessibleName(), "Şarj sınırı, %80'e kadar");
    EXPECT_FALSE(tile.subtitleRect().isEmpty());
    tile.setEnabled(false);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(100, 25));
    QTest::keyClick(&tile, Qt::Key_Space);
    // While disabled, neither the click nor Space reaches the tap callback; once re-enabled one
    // click counts once.
    EXPECT_EQ(taps, 0);
    tile.setEnabled(true);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(100, 25));
    EXPECT_EQ(taps, 1);

    // A segmented choice's options and selection.
    std::vector<int> picked;
    SegmentedChoice<int> choice({{80, "%80"}, {90, "%90"}}, 80, 300, [&](const int& v) { picked.push_back(v); });
    render(&choice, {300, 28}, 1.0);
    // setOptions replaces both options and selects 100, the third; clicking that already selected
    // segment calls nothing, and clicking the first picks 70, so the callback has run just once.
    choice.setOptions({{70, "%70"}, {80, "%80"}, {100, "%100"}}, 100);
    EXPECT_EQ(choice.titles(), (QStringList{"%70", "%80", "%100"}));
    EXPECT_EQ(choice.selected(), (std::vector<bool>{false, false, true}));
    QTest::mouseClick(&choice, Qt::LeftButton, {}, choice.segmentRect(2).center().toPoint());
    QTest::mouseClick(&choice, Qt::LeftButton, {}, choice.segmentRect(0).center().toPoint());
    EXPECT_EQ(picked, std::vector<int>{70});
    // setSelection moves the selection to 70 from the owner's side.
    choice.setSelection(70);
    EXPECT_EQ(choice.selected(), (std::vector<bool>{true, false, false}));

    ValueSlider slider("Parlaklık", "sun.max.fill", std::nullopt, {[] { return 40.0; }, [](double) {}}, {0, 100}, {});
    slider.setTitle("Kontrast");
    EXPECT_EQ(slider.title(), "Kontrast");
}

TEST_F(FormsTest, AMiniSliderRunsOverItsRange)
{
    const ClosedRange dimming{10, 100};
    // With a 216-unit track and a 16-unit knob, the knob's centre travels 200 units, from x 8 to x
    // 208.
    const qreal w = 216, knob = 16; // usable 200
    EXPECT_DOUBLE_EQ(MiniSlider::levelAt(knob / 2, w, knob, dimming), 10);
    // Position 108 is 100 units into the 200-unit travel, half way, so the level is 10 + 0.5 * 90
    // = 55; -50 lies before the start and clamps to the floor 10.
    EXPECT_DOUBLE_EQ(MiniSlider::levelAt(108, w, knob, dimming), 55);
    EXPECT_DOUBLE_EQ(MiniSlider::levelAt(-50, w, knob, dimming), 10);
    EXPECT_DOUBLE_EQ(MiniSlider::knobOffset(10, w, knob, dimming), 0);
    // A level below the range (5) clamps to offset 0, and the ceiling 100 maps to the full 200
    // units of travel.
    EXPECT_DOUBLE_EQ(MiniSlider::knobOffset(5, w, knob, dimming), 0);
    EXPECT_DOUBLE_EQ(MiniSlider::knobOffset(100, w, knob, dimming), 200);

    std::vector<double> changes;
    MiniSlider mini(12, dimming, [&](double v) { changes.push_back(v); }, knob);
    render(&mini, {int(w), 22}, 1.0);
    // One Left key from 12 lands on the range's floor 10 and reports it once, never a level below
    // the floor.
    QTest::keyClick(&mini, Qt::Key_Left);
    EXPECT_EQ(changes, std::vector<double>{10}) << "clamped to the range's floor";
    mini.setRange({0, 100});
    EXPECT_DOUBLE_EQ(mini.range().lower, 0);
}

TEST_F(FormsTest, GaugesTakeANewTint)
{
    BatteryRing ring(100, 100, Tint(SystemColor::green), 40, 4);
    ring.setTint(Tint(SystemColor::red));
    const QImage img = render(&ring, ring.sizeHint(), 2.0);
    // The sample three units right of the ring's topmost point lies on the arc, which must now
    // show the red from setTint rather than the green it was built with.
    const QPointF top = ring.centre() - QPointF(0, ring.radius());
    EXPECT_LT(distance(at(img, top.x() + 3, top.y()), systemColor(SystemColor::red, false)), 30);

    BatteryBar bar(100, 100, Tint(SystemColor::green), 6);
    bar.setTint(Tint(SystemColor::orange));
    const QImage barImg = render(&bar, {200, bar.sizeHint().height()}, 1.0);
    // The bar's middle at x 100 lies in its full charge and must show the new orange tint.
    EXPECT_LT(distance(at(barImg, 100, bar.height() / 2.0), systemColor(SystemColor::orange, false)), 10);
}

TEST_F(FormsTest, FormGallery)
{
    // Static, so the capture-less getters inside the gallery's factory lambdas can read them when
    // the gallery builds its widgets.
    static bool on = true, off = false, open = true, closed = false;
    // Returns a factory that builds a card with its own accent root holding a column filled by
    // fill; the column is disabled after being added to the card when enabled is false.
    auto column = [](std::function<void(QVBoxLayout*)> fill, bool enabled = true) {
        return [fill, enabled] {
            auto* card = new Card(12);
            KVMAccentRoot::install(card);
            auto* inner = new QWidget;
            auto* l = new QVBoxLayout(inner);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(8);
            fill(l);
            card->addWidget(inner);
            inner->setEnabled(enabled);
            return static_cast<QWidget*>(card);
        };
    };
    auto checks = [](QVBoxLayout* l) {
        l->addWidget(new CheckBox("Tümü", {[] { return on; }, [](bool) {}}));
        l->addWidget(new CheckBox("Tüm uygulamaları göster", {[] { return off; }, [](bool) {}}));
        auto* field = new TextField("Cihaz adı ekle");
        l->addWidget(field);
        auto* named = new TextField("Profil adı");
        named->setText("Ofis & Ev");
        named->setFont(design::title3Font(QFont::DemiBold));
        l->addWidget(named);
        l->addWidget(new Divider(0.5));
        l->addWidget(new DisclosureGroup("Gizlenen girişler (2)", {[] { return closed; }, [](bool) {}},
                                         new QLabel("gizli")));
    };
    // The gallery is written as an image file; a null QImage loaded from its path would mean
    // nothing usable was written.
    const QString path = writeGallery(
        "forms",
        {{"controls", {240, 240}, column(checks)},
         {"disabled", {240, 240}, column(checks, false)},
         {"texts", {240, 240}, column([](QVBoxLayout* l) {
              auto* group = new DisclosureGroup("Uygulamalar", {[] { return open; }, [](bool) {}},
                                                new WrappingText("Şu an ses çalan uygulama yok.", design::calloutFont()));
              l->addWidget(group);
              l->addWidget(new Divider(0.5));
              l->addWidget(new WrappingText("Günde bir kez bakar; yeni sürüm varsa kurmadan önce sorar.",
                                            design::calloutFont(), TextLine::Tone::secondary));
              l->addWidget(new WrappingText("Sürüm 2.0 (200)", design::calloutFont(), TextLine::Tone::tertiary));
              l->addWidget(new TextLine("Genel Bakış", design::title3Font(QFont::DemiBold)));
              l->addWidget(new TextLine("%87", design::valueFont()));
          })}});
    EXPECT_FALSE(QImage(path).isNull());
}

} // namespace
