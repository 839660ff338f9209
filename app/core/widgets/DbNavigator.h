#pragma once
// The navigator under a grid: buttons that move the dataset's current record
// (first, prior, next, last) and, where a list allows it, delete the current
// record (after asking) and read the rows again. The window learns which
// button was used from clicked(), emitted after the button acted.

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class Dataset;

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Delete, Refresh };
    Q_ENUM(Button)

    explicit DbNavigator(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    // Which buttons are shown.
    void setVisibleButtons(const QList<Button> &buttons);
    bool isButtonVisible(Button button) const;
    QToolButton *button(Button button) const { return m_buttons[button]; }

    // Asks before a delete (on by default), as a yes/no question through the
    // program's messages.
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    // The question asked before a delete, instead of the navigator's own:
    // true deletes.
    void setDeleteQuestion(std::function<bool()> ask) { m_deleteQuestion = std::move(ask); }
    // Runs before the question: false keeps the record (the check has told
    // the user why).
    void setDeleteCheck(std::function<bool()> mayDelete) { m_deleteCheck = std::move(mayDelete); }

public Q_SLOTS:
    void BtnClick(DbNavigator::Button button);

Q_SIGNALS:
    void clicked(DbNavigator::Button button);

private:
    void updateButtons();

    QPointer<Dataset> m_dataset;
    QToolButton *m_buttons[6];
    QList<QMetaObject::Connection> m_connections;
    bool m_confirmDelete = true;
    std::function<bool()> m_deleteQuestion;
    std::function<bool()> m_deleteCheck;
};
