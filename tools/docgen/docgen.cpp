// Build-time tool: draws the logo of the info dialog and renders the user
// manual from its HTML source into a PDF. Runs without a display
// (QT_QPA_PLATFORM=offscreen).
//
//   didud_docgen logo   <out.jpg>
//   didud_docgen manual <in.html> <out.pdf>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

// A field under an open sky: furrows running to the horizon, a low sun, and
// the program's name. Drawn at the size of the dialog's logo panel.
QImage drawLogo()
{
    const int w = 500, h = 130;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h * 0.55);
    sky.setColorAt(0, QColor(120, 170, 225));
    sky.setColorAt(1, QColor(215, 232, 248));
    p.fillRect(0, 0, w, h, sky);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(QPointF(410, 42), 22, 22);

    const qreal horizon = h * 0.55;
    // Alternating strips of soil and young crop, converging on a point
    // beyond the right edge so the field seems to run away from the viewer.
    const QPointF vanish(w * 1.35, horizon - 6);
    const int strips = 14;
    for (int i = 0; i < strips; ++i) {
        const qreal x0 = -w * 0.6 + i * (w * 1.9 / strips);
        const qreal x1 = x0 + w * 1.9 / strips;
        QPainterPath strip;
        strip.moveTo(x0, h);
        strip.lineTo(x1, h);
        strip.lineTo(vanish);
        strip.closeSubpath();
        p.setBrush(i % 2 ? QColor(112, 160, 62) : QColor(140, 104, 64));
        p.drawPath(strip);
    }
    QLinearGradient haze(0, horizon - 4, 0, horizon + 14);
    haze.setColorAt(0, QColor(215, 232, 248));
    haze.setColorAt(1, QColor(215, 232, 248, 0));
    p.fillRect(QRectF(0, horizon - 4, w, 18), haze);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    const QRectF box(24, 10, 300, 60);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(box.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("didud"));
    p.setPen(QColor(30, 70, 30));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("didud"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor(30, 50, 80));
    p.drawText(QRectF(26, 62, 400, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("Feldaufzeichnungen für den Ackerbau"));
    p.end();
    return image;
}

bool renderManual(const QString &htmlPath, const QString &pdfPath)
{
    QFile in(htmlPath);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(htmlPath));
        return false;
    }
    const QString html = QString::fromUtf8(in.readAll());

    QTextDocument doc;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(10.5);
    doc.setDefaultFont(body);
    doc.setHtml(html);
    // Hand the pictures to the document directly: it does not read files on
    // its own when printing.
    const QString folder = QFileInfo(pdfPath).absolutePath() + QLatin1Char('/');
    for (const QString &name : {QStringLiteral("Icons/Rvm.jpg")}) {
        QImage picture(folder + name);
        if (picture.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(folder + name));
            return false;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }

    QPdfWriter writer(pdfPath);
    writer.setTitle(QString::fromUtf8("didud – Benutzerhandbuch"));
    writer.setCreator(QStringLiteral("didud"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    doc.print(&writer);
    return QFileInfo::exists(pdfPath);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("logo"))
        return drawLogo().save(args[2], "JPG", 92) ? 0 : 1;
    if (args.size() == 4 && args[1] == QLatin1String("manual"))
        return renderManual(args[2], args[3]) ? 0 : 1;
    std::fprintf(stderr, "usage: didud_docgen logo OUT.jpg | manual IN.html OUT.pdf\n");
    return 2;
}
