#pragma once

#include "dialogs/customframedialog.h"
#include "uikit_ext_export.h"

#include <QPixmap>

class QColor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace VelmoraQT {

// The frame of the product's operation dialogs, on a white background:
//
//   [picture] name                    header (headerMode 1 only)
//   description
//   ... the subclass's content in GetMainLayout() ...
//   [?]            [Apply] [OK] [Cancel]   bottom bar (any button or a help context)
//
// OK accepts, Cancel rejects, Apply is left for the subclass to connect. The default
// button (pressed by Enter) is OK, else Apply, else Cancel; Esc rejects. F1 and the "?"
// button open help for the help context.
class UIKIT_EXT_EXPORT OperationDialog : public CustomFrameDialog
{
    Q_OBJECT
public:
    // Button bits of the constructor, GetButton and SetButtonText.
    enum : unsigned int { OkButton = 1, CancelButton = 2, ApplyButton = 4 };

    // `unused` is accepted and not used; `name` and `description` fill the header.
    OperationDialog(QWidget *parent, Qt::WindowFlags flags, const QString &unused, const QString &name,
                    const QString &description, const QPixmap &pixmap, unsigned int headerMode,
                    unsigned int buttons, unsigned int helpContext);
    ~OperationDialog() override;

    QVBoxLayout *GetMainLayout() const;
    QVBoxLayout *GetContentLayout() const;   // the same layout
    // Null without a bottom bar.
    QHBoxLayout *GetButtonLayout() const;

    void SetButtonText(unsigned int button, const QString &text);
    // The header's texts: a label with an empty text is hidden. Nothing without a header.
    void SetDialogName(const QString &name);
    void SetDialogDescription(const QString &description);
    // The label takes the picture's size; a null picture hides it. Nothing without a header.
    void SetDialogPixmap(const QPixmap &pixmap);
    void SetDialogNameColor(const QColor &color);

public Q_SLOTS:
    void ShowHelp();

protected:
    // The button for 1, 2 or 4; null for any other value or a button not created.
    QPushButton *GetButton(unsigned int button) const;
    void keyPressEvent(QKeyEvent *event) override;

private:
    unsigned int headerMode;
    unsigned int helpContext;
    QVBoxLayout *mainLayout = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    QLabel *pixmapLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *descriptionLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *applyButton = nullptr;
    QToolButton *helpButton = nullptr;
};

} // namespace VelmoraQT
