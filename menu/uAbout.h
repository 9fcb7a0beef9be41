#pragma once

#include <QDialog>

class QFrame;
class QPushButton;

// The about window: the product's credit lines and a button that closes it.
class TfrmAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *owner = nullptr);

    void BitBtn1Click();

    QFrame *Panel1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
};
