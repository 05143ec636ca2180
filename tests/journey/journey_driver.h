#pragma once

#include <QDir>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class HelpView;
class QAction;
class QMessageBox;
class MainFrame;
class PictureView;
class QWidget;

// Drives the real program's widgets as a user would, step by step, keeping a screenshot of
// each step. A message box that no step expected fails the journey (it is shot and closed).
class JourneyDriver {
public:
    // `data` is the program's data folder (photos), `out` where files and screenshots go.
    JourneyDriver(MainFrame* frame, const QDir& data, const QDir& out);
    ~JourneyDriver();

    // Runs every step; false when one failed (the failures are printed).
    bool run();
    // A layout that asks to be rendered when it opens: answers the question (Yes renders), once
    // the file `answerAfter` names exists when one is named, and with `replace` answers Yes to the
    // question whether to replace the older file that follows; then tells whether it came and
    // named `outputName`, and whether a render agreed to ended without a message, or, where
    // `messageNaming` is given, with one message naming that, shown over the main window (it is
    // shot and answered).
    void answerAutomaticRender(bool render, const QString& answerAfter = QString(),
                               bool replace = false, const QString& messageNaming = QString());
    bool automaticRenderAnswered(const QString& outputName);
    // True while a dialog that a step waits for has neither come and been answered nor been
    // given up on.
    bool waitingForDialog() const { return m_expectedModals > 0; }

private:
    bool makeMorphOfTwoPhotos();
    bool addDotsInBothPictures();
    bool dragOneDot();
    bool dropPhotoOnTimeline();
    bool playPreview();
    bool saveCloseAndReopen();
    bool renderEveryKind();
    // Output options: a web page with the stills, played once after loading.
    bool askForWebPage();
    bool openSampleFromTutorial();
    // Steps 1 to 3 of the tutorial read beside the sample its link opened, each shot with its
    // heading at the top of the pane; step 3 while the preview plays, as it says.
    bool readTutorialBesideTheSample(HelpView* tutorial);
    // Edit > Preferences with "Beginner mode menus" ticked: the tutorial is for beginners, and
    // each key, menu and command it names must be there in beginner mode.
    bool turnBeginnerModeOn();
    // Step 4 as written: A, a click on the feature it names on the first photo, D, and a drag of
    // the new dot on the second photo to the same feature there.
    bool addADotAsTheTutorialSays();
    // Step 5 as written: the option it names, Ctrl+S, File > Render Timeline... into an animated
    // GIF; the GIF lands where the dialog showed and is handed to the desktop to open.
    bool saveAndRenderAsTheTutorialSays();
    // The warp sample the tutorial's "Next" offers: its picture windows shot, and its frames
    // rendered as stills into the output folder, to be looked at beside the screenshots.
    bool openTheWarpSample();
    // The tutorial's heading at the top of its pane; false when it has none.
    bool scrollTutorialTo(const QString& heading);
    // The tutorial's text from `heading` up to `nextHeading`, in one line per paragraph.
    QString tutorialText(const QString& heading, const QString& nextHeading) const;
    // Clicks the tutorial's link of that text, which must be in view.
    bool clickTutorialLink(const QString& text);
    // The menu bar's item at `path` ("File > Render Timeline..."), as its texts read without
    // their Alt letters; null when there is none.
    QAction* menuBarItem(const QString& path) const;
    // Speed figures: opens the layout TAVROLIN_JOURNEY_LARGE_LAYOUT names and renders it.
    bool openAndRenderLargeLayout();
    // File > Render into `fileName` in the output folder, picking the type by its name.
    bool renderTo(const QString& typeName, const QString& fileName);

    // Runs `step`, prints its outcome and keeps a screenshot named after it.
    bool step(const char* name, const std::function<bool()>& step);
    void shoot(const QString& name);
    bool fail(const QString& why);

    // Answers the next modal dialog of class `className` with `answer`, from inside its loop.
    void whenModal(const char* className, const std::function<void(QWidget* dialog)>& answer);
    // Picks `path` in the file dialog that `open` shows.
    bool chooseFile(const std::function<void()>& open, const QString& path);
    void watchForMessageBoxes();
    // The message answerAutomaticRender was told to expect: noted, shot and answered.
    void answerExpectedMessage(QMessageBox* box);
    // A limit that only a broken run reaches, on a machine however busy.
    static constexpr int WaitLimitMs = 60000;
    bool waitFor(const std::function<bool()>& condition, int ms = WaitLimitMs);

    QList<PictureView*> pictureViews() const;
    // A point of the view's viewport that shows the picture at the fractions fx, fy.
    static QPoint pointOnPicture(PictureView* view, double fx, double fy);
    // The point of the view's viewport that shows the picture's pixel at `pixel`.
    static QPoint pointOfPixel(PictureView* view, QPointF pixel);
    // The triangles of the morph's mesh that fold or tear between its two photos, named by
    // their dots; empty when there are none.
    static QString tornTriangles(int morph);
    // Where the morph's dot stands on the view's picture, in its pixels.
    static QPointF dotOnPicture(PictureView* view, int dot);
    // Presses the key in whatever has the focus in the main window, as a user at it does.
    bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Presses and drags the left button from `from` to `to` in the view, as a hand does.
    static void drag(PictureView* view, QPoint from, QPoint to);

    MainFrame* m_frame;
    QDir m_data;
    QDir m_out;
    QStringList m_failures;
    int m_shots = 0;
    int m_expectedModals = 0;
    bool m_closing = false;
    QString m_layoutPath;
    QString m_question;
    QString m_expectedMessage;
    QString m_message;
    bool m_messageOverWindow = false;
    HelpView* m_tutorial = nullptr;
};
