#include "core/Look.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>

namespace look {

namespace {

// Fusion, with read-only edit boxes drawn on their own background so that a value the user cannot
// change does not look like an empty field waiting for input. An edit box whose window gave it a
// background of its own (the tills' yellow fields) keeps it.
class LookStyle final : public QProxyStyle
{
public:
    LookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelLineEdit && widget && isReadOnlyField(widget)) {
            QStyleOptionFrame frame;
            if (const auto *given = qstyleoption_cast<const QStyleOptionFrame *>(option))
                frame = *given;
            else
                frame.QStyleOption::operator=(*option);
            frame.palette.setColor(QPalette::Base, colour(Colour::ReadOnlyField));
            QProxyStyle::drawPrimitive(element, &frame, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static bool isReadOnlyField(const QWidget *widget)
    {
        if (widget->palette().isBrushSet(QPalette::Active, QPalette::Base))
            return false;
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            return edit->isReadOnly() && edit->isEnabled();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
            return spin->isReadOnly() && spin->isEnabled();
        return false;
    }
};

const QColor kText(0x1f, 0x23, 0x28);
const QColor kWindow(0xf2, 0xf3, 0xf5);
const QColor kButton(0xe8, 0xea, 0xee);
const QColor kHighlight(0x2b, 0x64, 0xa8);
const QColor kInactiveHighlight(0xcc, 0xdc, 0xf0);
const QColor kDisabledText(0x8a, 0x90, 0x99);

} // namespace

QStringList interfaceFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")};
}

QFont interfaceFont(int pointSize)
{
    QFont font;
    font.setFamilies(interfaceFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QColor colour(Colour which)
{
    switch (which) {
    case Colour::EntryField:
        return QColor(0xff, 0xec, 0x5c);
    case Colour::ReadOnlyField:
        return QColor(0xea, 0xec, 0xef);
    case Colour::Figure:
        return kHighlight;
    }
    return {};
}

QPalette palette()
{
    QPalette p(kButton, kWindow);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, kWindow);
        p.setColor(group, QPalette::WindowText, kText);
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, QColor(0xf6, 0xf8, 0xfa));
        p.setColor(group, QPalette::Text, kText);
        p.setColor(group, QPalette::Button, kButton);
        p.setColor(group, QPalette::ButtonText, kText);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
        p.setColor(group, QPalette::ToolTipText, kText);
        p.setColor(group, QPalette::PlaceholderText, QColor(0x6e, 0x77, 0x81));
        p.setColor(group, QPalette::Link, QColor(0x1f, 0x5f, 0xa8));
    }
    p.setColor(QPalette::Active, QPalette::Highlight, kHighlight);
    p.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    // A selected row stays plain to see when its window is not the active one.
    p.setColor(QPalette::Inactive, QPalette::Highlight, kInactiveHighlight);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, kText);
    p.setColor(QPalette::Disabled, QPalette::Window, kWindow);
    p.setColor(QPalette::Disabled, QPalette::Base, kWindow);
    p.setColor(QPalette::Disabled, QPalette::Button, kButton);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kDisabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kButton);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, kDisabledText);
    return p;
}

QString fallbackIconTheme()
{
    return QStringLiteral("Adwaita");
}

QIcon themeIcon(const QString &name)
{
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

QString iconNameForCaption(const QString &caption)
{
    // The caption without its accelerator and key hints: "&S保存" → "保存", "[F8]查询" → "查询",
    // "退出ESC" → "退出", "删除[F8]" → "删除".
    static const QRegularExpression hints(QStringLiteral("&.|\\[[^\\]]*\\]|Enter|ESC|Esc|[\\s&]"));
    QString text = caption;
    text.remove(hints);
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("保存"), QStringLiteral("document-save")},
        {QStringLiteral("存盘"), QStringLiteral("document-save")},
        {QStringLiteral("取消"), QStringLiteral("process-stop")},
        {QStringLiteral("打印"), QStringLiteral("document-print")},
        {QStringLiteral("预览"), QStringLiteral("document-print-preview")},
        {QStringLiteral("查找"), QStringLiteral("edit-find")},
        {QStringLiteral("查询"), QStringLiteral("edit-find")},
        {QStringLiteral("删除"), QStringLiteral("edit-delete")},
        {QStringLiteral("退出"), QStringLiteral("application-exit")},
        {QStringLiteral("关闭"), QStringLiteral("window-close")},
    };
    for (const auto &[word, name] : names) {
        if (text == word || (text.startsWith(word) && text.size() <= word.size() + 2))
            return name;
    }
    return {};
}

void decorateButtons(QWidget *window)
{
    const auto buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->window() != window || !button->icon().isNull())
            continue;
        const QIcon icon = themeIcon(iconNameForCaption(button->text()));
        if (!icon.isNull())
            button->setIcon(icon);
    }
}

void apply(QApplication *application)
{
    application->setStyle(new LookStyle);
    application->setPalette(palette());
    application->setFont(interfaceFont());
    // Without a desktop (or on one that names only hicolor) the icons come from Adwaita. A platform
    // without a desktop theme (offscreen, a bare X server) searches no folder at all: then the
    // freedesktop folders of XDG_DATA_DIRS.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                                     .split(u':', Qt::SkipEmptyParts);
    for (const QString &dir : dataDirs) {
        const QString icons = dir + QStringLiteral("/icons");
        if (!paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == u"hicolor")
        QIcon::setThemeName(fallbackIconTheme());
    QIcon::setFallbackThemeName(fallbackIconTheme());
}

} // namespace look
