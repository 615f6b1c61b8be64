#pragma once

#include <QTime>
#include <QWidget>

namespace corvantis {

// Hours and minutes typed as on a clock's face, on a sunken well: digits fill the hours and
// then the minutes ("1645" and "16:45" alike), the arrows step the part in hand or move between
// the parts, a click takes the part under it, and Return hands the time on. Every change a
// person makes is reported at once.
class TimeField : public QWidget {
    Q_OBJECT
public:
    enum class Part { hour, minute };

    explicit TimeField(QWidget* parent = nullptr);

    QTime time() const { return QTime(m_hour, m_minute); }
    // A time given from elsewhere: shown, not reported; the hours are in hand again.
    void setTime(QTime time);
    // "16:45".
    QString text() const;
    Part part() const { return m_part; }
    QRect partRect(Part part) const;

    QSize sizeHint() const override { return {84, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Typed or stepped by the person.
    void timeEdited(QTime time);
    // Return or Enter.
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void typeDigit(int digit);
    void take(Part part);
    void step(int amount);
    void edited();

    int m_hour = 0;
    int m_minute = 0;
    Part m_part = Part::hour;
    // The first digit of a part, waiting for a second.
    bool m_pending = false;
};

} // namespace corvantis
