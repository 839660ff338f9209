// Build-time tool: draws the logo of the info dialog, the background picture
// of the transfer window and the riparian-strip form's emblem. Runs without a
// display (QT_QPA_PLATFORM=offscreen).
//
//   didud_docgen logo   <out.jpg>
//   didud_docgen splash <out.jpg>
//   didud_docgen stream <out.jpg>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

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

// Open farmland at the size of a full screen: a wide sky, a row of trees on
// the horizon and the strips of the fields running towards it. No text: the
// transfer window's form lies over the middle of it, stretched to any size.
QImage drawSplash()
{
    const int w = 1600, h = 900;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal horizon = h * 0.42;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(96, 150, 210));
    sky.setColorAt(1, QColor(222, 236, 248));
    p.fillRect(QRectF(0, 0, w, horizon + 1), sky);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 222, 110));
    p.drawEllipse(QPointF(w * 0.82, h * 0.13), 46, 46);

    p.fillRect(QRectF(0, horizon, w, h - horizon), QColor(128, 150, 76));
    // Strips of soil, young cereal and ripening crop, fanning out from a
    // point on the horizon.
    const QPointF vanish(w * 0.5, horizon);
    const QColor crops[] = {QColor(126, 170, 70), QColor(146, 110, 70), QColor(204, 186, 96),
                            QColor(104, 150, 58), QColor(170, 132, 84)};
    // The fan reaches far beyond the picture's sides, so that it fills the
    // ground up to the horizon there too.
    const int strips = 48;
    const qreal left = -w * 5.0, span = w * 11.0;
    for (int i = 0; i < strips; ++i) {
        const qreal x0 = left + i * (span / strips);
        QPainterPath strip;
        strip.moveTo(vanish);
        strip.lineTo(x0, h);
        strip.lineTo(x0 + span / strips, h);
        strip.closeSubpath();
        p.setBrush(crops[i % 5]);
        p.drawPath(strip);
    }

    // A hedge of round tree tops along the horizon hides where the strips meet.
    p.setBrush(QColor(62, 96, 52));
    for (int x = -20; x < w + 40; x += 34)
        p.drawEllipse(QPointF(x, horizon - 4 - (x * 7 % 11)), 26, 18);
    p.fillRect(QRectF(0, horizon - 4, w, 10), QColor(62, 96, 52));

    QLinearGradient haze(0, horizon + 6, 0, horizon + 60);
    haze.setColorAt(0, QColor(222, 236, 248, 120));
    haze.setColorAt(1, QColor(222, 236, 248, 0));
    p.fillRect(QRectF(0, horizon + 6, w, 54), haze);
    p.end();
    return image;
}

// The emblem of the riparian-strip form: a stream between two green strips
// along its banks and the fields beyond them. Sized for the form's header cell.
QImage drawStream()
{
    const int w = 220, h = 62;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, w, h, QColor(196, 168, 112)); // fields

    const auto band = [&](qreal offset, qreal thickness, const QColor &colour) {
        QPainterPath path;
        path.moveTo(-10, h / 2.0 + offset);
        path.cubicTo(w * 0.3, h * 0.05 + offset, w * 0.6, h * 0.95 + offset, w + 10, h / 2.0 + offset);
        p.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    band(0, 40, QColor(96, 160, 64));   // the strips along the banks
    band(0, 16, QColor(70, 130, 200));  // the water
    band(-2, 3, QColor(170, 205, 240)); // light on it
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("logo"))
        return drawLogo().save(args[2], "JPG", 92) ? 0 : 1;
    if (args.size() == 3 && args[1] == QLatin1String("splash"))
        return drawSplash().save(args[2], "JPG", 88) ? 0 : 1;
    if (args.size() == 3 && args[1] == QLatin1String("stream"))
        return drawStream().save(args[2], "JPG", 90) ? 0 : 1;
    std::fprintf(stderr, "usage: didud_docgen logo|splash|stream OUT.jpg\n");
    return 2;
}
