/*
 * Tests how errors reach the user. errorReportText decides whether a closing period is added.
 * runReported turns a thrown qm::Error or std exception into one critical box, and shows none for
 * qm::AbortError. A failing ribbon command is reported without stopping later commands, and an
 * error escaping an event handler is reported at the event dispatch. The AppTest fixture collects
 * shown boxes in boxes.shown, which every test reads back.
 */
#include "AppFixture.h"

#include "app/ribbon/ItemNames.h"
#include "base/Error.h"

#include <stdexcept>

namespace names = qm::ribbon::names;

using Icon = qm::MessageBoxes::Icon;

// A period is added only when the last character sorts after '.'. '/', ':', ']', digits and
// letters, including 'ß', gain one. '.', '"', ')', '-' and a blank are at or below it and are left
// alone. An empty message stays empty.
TEST(ErrorReport, APeriodFollowsCharactersThatSortAfterIt) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"Cannot open file", "Cannot open file."},
        {"Out of range 7", "Out of range 7."},
        {"Ends with a period.", "Ends with a period."},
        {"Ends with a quote \"x\"", "Ends with a quote \"x\""},
        {"Ends with a bracket ]", "Ends with a bracket ]."},
        {"Ends with a parenthesis (x)", "Ends with a parenthesis (x)"},
        {"Ends with a colon:", "Ends with a colon:."},
        {"Ends with a slash /", "Ends with a slash /."},
        {"Ends with a dash -", "Ends with a dash -"},
        {"Ends with a blank ", "Ends with a blank "},
        {"Größe", "Größe."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::errorReportText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
}

TEST_F(AppTest, ErrorsShowOneErrorBoxAndAbortsNone) {
    // The non-ASCII path checks that UTF-8 survives; the inner ". " is kept and one period is
    // added at the end.
    qm::runReported([] { throw qm::Error("Cannot open file \"/tmp/ä.png\". No such file"); });
    // An AbortError shows nothing, so three calls give two boxes.
    qm::runReported([] { throw qm::AbortError(); });
    // A standard exception's what() is shown with the same period rule.
    qm::runReported([] { throw std::runtime_error("Engine failed: 5"); });
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(boxes.shown[0].caption, "Quillmoor");
    EXPECT_EQ(boxes.shown[0].text,
              QString::fromUtf8("Cannot open file \"/tmp/ä.png\". No such file."));
    EXPECT_EQ(boxes.shown[1].text, "Engine failed: 5.");
}

TEST_F(AppTest, ACommandThatThrowsIsReportedAndTheWindowGoesOn) {
    TMainForm& f = window();
    // The shell fake's onOpen hook makes the next open throw.
    shell.onOpen = [] { throw qm::Error("No browser"); };
    f.item(names::dxBarButtonHelp).click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "No browser.");
    shell.onOpen = nullptr;
    // With the hook cleared, Tour opens normally. opened counts two, so the failed Help request
    // was recorded too, and no second box appears.
    f.item(names::dxBarButtonTour).click();
    EXPECT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

namespace {
class Throwing : public QObject {
public:
    // Throws only for QEvent::User, so every other event takes the normal QObject path.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw qm::Error("Thrown from an event");
        return QObject::event(e);
    }
};
} // namespace

TEST_F(AppTest, TheEventLoopBoundaryReportsEscapingErrors) {
    Throwing target;
    QEvent event(QEvent::User);
    // The exception must not leave sendEvent; it is expected back as one box with the period rule
    // applied.
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Thrown from an event.");
}

TEST_F(AppTest, InformationBoxesCarryTheTitle) {
    qm::showInformation(QStringLiteral("Please select an area of the image to crop."));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, Icon::Information);
    EXPECT_EQ(boxes.shown[0].caption, "Quillmoor");
    EXPECT_EQ(boxes.shown[0].text, "Please select an area of the image to crop.");
}
