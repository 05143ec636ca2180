#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/bridge/bridge_host.h"

class QLabel;
class QVBoxLayout;

// What a picture view offers its child frame; PictureView implements it. A frame whose view does
// not (yet) implement it keeps the reference itself and ignores the drawing requests.
class PictureViewContent {
public:
    virtual ~PictureViewContent() = default;
    virtual void setPictureRef(const PictureRef& ref) = 0;
    virtual void setScrollSize(int width, int height) = 0;
    virtual void repaintNow() = 0;
    virtual void invalidatePictureRect(int x, int y, int width, int height) = 0;
    virtual void fitToWindow() = 0;
};

// One window of the workspace: a picture window (one picture of a morph, or one of its key
// frames), or the undocked timeline or preview. It hosts one view widget; until the view's
// module supplies one through setViewFactory, a placeholder names the picture.
class ChildFrame : public QWidget, public PictureWindow {
    Q_OBJECT

public:
    enum class Kind { Picture, Timeline, Preview };

    ChildFrame(Kind kind, const PictureRef& ref, QWidget* parent = nullptr);
    ~ChildFrame() override;

    // Makes the view of a new picture frame (called once, after the reference is set); null
    // keeps the placeholder.
    using ViewFactory = std::function<QWidget*(ChildFrame& frame)>;
    static void setViewFactory(Kind kind, ViewFactory factory);

    Kind kind() const { return m_kind; }
    // Replaces the hosted widget (the frame owns it).
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }
    // Whether the close box and menu close the window (not for pictures in beginner mode).
    bool canClose() const;

    // PictureWindow.
    PictureRef pictureRef() const override { return m_ref; }
    void setPictureRef(const PictureRef& ref) override;
    void setScrollSize(int width, int height) override;
    void repaintNow() override;
    void invalidatePictureRect(int x, int y, int width, int height) override;
    void setCaption(const QString& caption) override;
    void activate() override;
    void fitToWindow() override;
    void destroyWindow() override;

signals:
    void captionChanged(ChildFrame* frame);
    void activationRequested(ChildFrame* frame);
    // Just before the frame leaves every lookup.
    void closing(ChildFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PictureViewContent* content() const;
    void makePlaceholder();

    Kind m_kind;
    PictureRef m_ref;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_view;
    bool m_destroying = false;
};
