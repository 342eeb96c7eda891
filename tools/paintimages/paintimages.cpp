// paintimages: draws the library's and the demo's small images and writes them as PNG.
//
//   paintimages OUTDIR NAME...     writes OUTDIR/NAME for each NAME it knows
//
// Every image is drawn here from shapes (no fonts, no files read), so the build makes the
// same pictures on every machine. Colours: the product's link blue #4875b3 and a few
// signal colours.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

const QColor LinkBlue(0x48, 0x75, 0xb3);
const QColor InfoBlue(0x2f, 0x6d, 0xb5);
const QColor QuestionBlue(0x3b, 0x82, 0xc4);
const QColor WarningAmber(0xf2, 0xa9, 0x00);
const QColor ErrorRed(0xd2, 0x3f, 0x31);
const QColor Ink(0x33, 0x33, 0x33);

QImage Blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
}

// A disc filling the image with a one-pixel margin, and a slightly darker rim.
void Disc(QPainter &painter, int size, const QColor &colour)
{
    const QRectF rect(1, 1, size - 2, size - 2);
    painter.setBrush(colour);
    painter.setPen(QPen(colour.darker(115), size / 32.0));
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
}

// A question mark centred at (cx, cy) in a box of height h: a hook, a stem and a dot.
void QuestionMark(QPainter &painter, double cx, double cy, double h, const QColor &colour)
{
    const double r = h * 0.24;           // radius of the hook
    const double width = h * 0.13;       // stroke width
    const QPointF hookCentre(cx, cy - h * 0.20);
    QPainterPath hook;
    hook.arcMoveTo(QRectF(hookCentre.x() - r, hookCentre.y() - r, 2 * r, 2 * r), 165);
    hook.arcTo(QRectF(hookCentre.x() - r, hookCentre.y() - r, 2 * r, 2 * r), 165, -255);
    hook.lineTo(cx, cy + h * 0.14);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(cx, cy + h * 0.36), width * 0.68, width * 0.68);
}

QImage Info()
{
    QImage image = Blank(32);
    QPainter painter(&image);
    Prepare(painter);
    Disc(painter, 32, InfoBlue);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
    painter.drawRoundedRect(QRectF(14.2, 13.5, 3.6, 11), 1.2, 1.2);
    return image;
}

QImage Question()
{
    QImage image = Blank(32);
    QPainter painter(&image);
    Prepare(painter);
    Disc(painter, 32, QuestionBlue);
    QuestionMark(painter, 16, 16, 22, Qt::white);
    return image;
}

QImage Warning()
{
    QImage image = Blank(32);
    QPainter painter(&image);
    Prepare(painter);
    QPainterPath triangle;
    triangle.moveTo(16, 2.5);
    triangle.lineTo(30, 28.5);
    triangle.lineTo(2, 28.5);
    triangle.closeSubpath();
    painter.setBrush(WarningAmber);
    painter.setPen(QPen(WarningAmber.darker(115), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawRoundedRect(QRectF(14.4, 10, 3.2, 10.5), 1.2, 1.2);
    painter.drawEllipse(QPointF(16, 24), 1.9, 1.9);
    return image;
}

QImage Error()
{
    QImage image = Blank(32);
    QPainter painter(&image);
    Prepare(painter);
    Disc(painter, 32, ErrorRed);
    painter.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    painter.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
    return image;
}

// The window icon of the message box: the title bar shows no picture.
QImage Empty() { return Blank(16); }

// The design-time stand-in of the box's picture: a dashed square.
QImage Placeholder()
{
    QImage image = Blank(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xb4, 0xbe, 0xc6), 1, Qt::DashLine));
    painter.drawRect(QRectF(0.5, 0.5, 31, 31));
    return image;
}

QImage Help(bool hover)
{
    QImage image = Blank(16);
    QPainter painter(&image);
    Prepare(painter);
    if (hover) {
        painter.setBrush(LinkBlue);
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        QuestionMark(painter, 8, 8, 11, Qt::white);
    } else {
        painter.setPen(QPen(LinkBlue, 1.2));
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        painter.setPen(Qt::NoPen);
        QuestionMark(painter, 8, 8, 11, LinkBlue);
    }
    return image;
}

// The details toggle's chevron, 12 by 12: pointing down (closed) or up (open).
QImage Chevron(bool up)
{
    QImage image = Blank(12);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LinkBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double top = up ? 8 : 4, bottom = up ? 4 : 8;
    painter.drawPolyline(QPolygonF({QPointF(2, top), QPointF(6, bottom), QPointF(10, top)}));
    return image;
}

const std::map<std::string, std::function<QImage()>> &Painters()
{
    static const std::map<std::string, std::function<QImage()>> painters = {
        {"ico_info_32_s.png", Info},
        {"ico_warning_32_s.png", Warning},
        {"ico_error_32_s.png", Error},
        {"ico_question_32_s.png", Question},
        {"ico_empty_for_title.png", Empty},
        {"placeholder32.png", Placeholder},
        {"icon_help_16.png", [] { return Help(false); }},
        {"icon_help_hover_16.png", [] { return Help(true); }},
        {"arrow_down_12.png", [] { return Chevron(false); }},
        {"arrow_up_12.png", [] { return Chevron(true); }},
    };
    return painters;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: paintimages OUTDIR NAME...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "paintimages: cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const auto painter = Painters().find(argv[i]);
        if (painter == Painters().end()) {
            std::fprintf(stderr, "paintimages: no picture named %s\n", argv[i]);
            return 1;
        }
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(argv[i]);
        if (!painter->second().save(path, "PNG")) {
            std::fprintf(stderr, "paintimages: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
