#include "app/frame/about_dialog.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/core/ui_services.h"
#include "app/util/text_helpers.h"
#include "app/widgets/dialog_units.h"

namespace {

QLabel* AddLabel(QWidget* parent, const DialogUnits& units, const char* key, int x, int y, int w,
                 int h) {
    auto* label = new QLabel(QString::fromLatin1(key), parent);
    units.place(label, x, y, w, h);
    return label;
}

QString LinkText(const char* displayKey, const char* target) {
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QString::fromLatin1(target), LookupText(displayKey).toHtmlEscaped());
}

}  // namespace

void OpenWebPage(const char* urlKey) {
    OpenUrl(LookupText(urlKey));
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("DLGABOUT"));
    const DialogUnits units = DialogUnits::ForDialogs();
    setFixedSize(units.size(240, 97));

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    units.place(frame, 4, 4, 184, 88);
    AddLabel(this, units, "DLGABOUT_VERSION", 12, 12, 168, 8)->setObjectName("Version");
    AddLabel(this, units, "DLGABOUT_COPYRIGHT", 12, 24, 168, 8)->setObjectName("Copyright");
    AddLabel(this, units, "DLGABOUT_WEBSITE", 12, 40, 36, 8);
    AddLabel(this, units, "DLGABOUT_SUPPORT", 12, 52, 36, 8);
    QLabel* credits = AddLabel(this, units, "DLGABOUT_MESSAGE", 12, 68, 168, 20);
    credits->setWordWrap(true);
    credits->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* picture = new QLabel(this);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setAlignment(Qt::AlignCenter);
    units.place(picture, 192, 4, 45, 42);
    const int side = std::min(picture->width(), picture->height()) - 6;
    picture->setPixmap(QIcon(QStringLiteral(":/icons/tavrolin.svg")).pixmap(side, side));

    auto* ok = new QPushButton(QStringLiteral("DLG_OK"), this);
    ok->setDefault(true);
    units.place(ok, 192, 76, 44, 16);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    LocalizeWindow(this);

    // The links' own opening is off: the dialog decides what a click opens.
    m_webSite = new QLabel(LinkText("DLGABOUT_WEBSITE_URL", "URL_HOME"), this);
    m_support = new QLabel(LinkText("DLGABOUT_SUPPORT_URL", "URL_FORUMS"), this);
    for (QLabel* link : {m_webSite, m_support}) {
        link->setOpenExternalLinks(false);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [this](const QString& target) {
            emit webPageRequested(target);
            OpenWebPage(target.toLatin1().constData());
        });
    }
    units.place(m_webSite, 48, 40, 132, 8);
    units.place(m_support, 48, 52, 132, 8);
}
