/*
 * Builds the About box: a framed grid of language-text labels, the program's two links and a
 * scrolling read-only box of library notices, beside a column with the program's icon and OK.
 * Label texts come from LookupText keys, and sizes are in dialog units, so they follow the dialog
 * font. The links do not open themselves: a click emits webPageRequested with the link's key, then
 * opens the address that key names. The outer row has a fixed size, so the notices scroll instead
 * of growing the dialog.
 */
#include "app/frame/about_dialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/frame/library_credits.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"

namespace {

// The libraries' text area, in dialog units: wide enough for a line of a notice, high enough
// for a few of them.
constexpr int kLibrariesWidth = 240;
constexpr int kLibrariesHeight = 100;

// The label spans one row and columns columns. It is made with parent, but addWidget moves it into
// the widget the grid belongs to.
QLabel* AddLabel(QWidget* parent, QGridLayout* grid, const char* key, int row, int column,
                 int columns) {
    auto* label = new QLabel(LookupText(key), parent);
    grid->addWidget(label, row, column, 1, columns);
    return label;
}

// The href holds the URL key itself, not an address, so the click handler gets the key back. For
// example, "URL_HOME" gives <a href="URL_HOME">…</a>. Only the display text is HTML-escaped.
QString LinkText(const char* displayKey, const char* target) {
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QString::fromLatin1(target), LookupText(displayKey).toHtmlEscaped());
}

}  // namespace

// The key is looked up as language text, so the address comes from the current language.
void OpenWebPage(const char* urlKey) {
    OpenUrl(LookupText(urlKey));
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(LookupText("DLGABOUT"));
    const DialogUnits units = DialogUnits::forDialogs();

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(units.x(8), units.y(8), units.x(8), units.y(4));
    AddLabel(this, grid, "DLGABOUT_VERSION", 0, 0, 2)->setObjectName("Version");
    AddLabel(this, grid, "DLGABOUT_COPYRIGHT", 1, 0, 2)->setObjectName("Copyright");
    // Rows 2 and 5 hold no widget. Their minimum heights make 4-dialog-unit gaps between the
    // groups.
    grid->setRowMinimumHeight(2, units.y(4));
    // Rows 3 and 4 get only their captions here, in column 0; their links go into column 1 at the
    // end of the constructor.
    AddLabel(this, grid, "DLGABOUT_WEBSITE", 3, 0, 1);
    AddLabel(this, grid, "DLGABOUT_SUPPORT", 4, 0, 1);
    grid->setRowMinimumHeight(5, units.y(4));
    QLabel* credits = AddLabel(this, grid, "DLGABOUT_MESSAGE", 6, 0, 2);
    credits->setWordWrap(true);
    credits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The libraries' notices are long; they scroll in a box of their own.
    m_libraries = new QPlainTextEdit(this);
    m_libraries->setObjectName(QStringLiteral("Libraries"));
    m_libraries->setReadOnly(true);
    m_libraries->setTabChangesFocus(true);
    m_libraries->setMinimumSize(units.size(kLibrariesWidth, kLibrariesHeight));
    grid->addWidget(m_libraries, 7, 0, 1, 2);
    // Column 1 and row 7 take any spare space, so the links and the notices box grow rather than
    // the captions.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);

    auto* picture = new QLabel(this);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedSize(units.size(45, 42));
    // The icon is drawn square, a few pixels under the label's smaller side, so it fits inside the
    // sunken panel's frame.
    const int side = std::min(picture->width(), picture->height()) - 6;
    picture->setPixmap(QIcon(QStringLiteral(":/icons/tavrolin.svg")).pixmap(side, side));

    auto* ok = new QPushButton(LookupText("DLG_OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(picture);
    pictureColumn->addStretch();
    pictureColumn->addWidget(ok);
    auto* row = new QHBoxLayout(this);
    // SetFixedSize pins the dialog to its layout's size hint. The user cannot resize it, and the
    // notices box keeps its minimum size and scrolls.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(frame, 1);
    row->addLayout(pictureColumn);

    m_libraries->setPlainText(LibraryCreditsText());

    // The links' own opening is off: the dialog decides what a click opens.
    m_webSite = new QLabel(LinkText("DLGABOUT_WEBSITE_URL", "URL_HOME"), this);
    m_support = new QLabel(LinkText("DLGABOUT_SUPPORT_URL", "URL_FORUMS"), this);
    for (QLabel* link : {m_webSite, m_support}) {
        link->setOpenExternalLinks(false);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The signal is emitted before the browser is asked. target is the href, the URL key,
        // turned back into Latin-1 for OpenWebPage.
        connect(link, &QLabel::linkActivated, this, [this](const QString& target) {
            emit webPageRequested(target);
            OpenWebPage(target.toLatin1().constData());
        });
    }
    grid->addWidget(m_webSite, 3, 1);
    grid->addWidget(m_support, 4, 1);
}
