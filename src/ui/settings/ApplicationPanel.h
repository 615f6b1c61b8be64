#pragma once

#include <QWidget>
#include <optional>

namespace corvantis {

class ChipRow;
class DotToggle;
class StylePicker;
class HudPreview;
class InkLabel;
class TechButton;
class UpdateChecker;
struct SettingsServices;

// The application category: style, appearance, what the tray's readout shows, interaction
// sounds, replaying the walkthrough, and the version with the vault's place. Every choice is a
// stored default written the moment it is made; nothing here touches the vault.
class ApplicationPanel : public QWidget {
    Q_OBJECT
public:
    ApplicationPanel(const SettingsServices& services, QWidget* parent = nullptr);

    StylePicker* stylePicker() const { return m_style; }
    ChipRow* appearanceChips() const { return m_appearance; }
    ChipRow* readoutChips() const { return m_readout; }
    HudPreview* preview() const { return m_preview; }
    DotToggle* soundToggle() const { return m_sound; }
    TechButton* replayButton() const { return m_replay; }
    QString filesText() const { return m_filesText; }
    QString updateText() const;

    // The running build's version, "dev" when it has none.
    static QString appVersion();

private:
    void refreshFromDefaults(const QString& key);
    QWidget* aboutContent(const SettingsServices& services);
    void refreshUpdate();

    StylePicker* m_style = nullptr;
    ChipRow* m_appearance = nullptr;
    ChipRow* m_readout = nullptr;
    std::optional<QString> m_hudSelection;
    HudPreview* m_preview = nullptr;
    DotToggle* m_sound = nullptr;
    TechButton* m_replay = nullptr;
    QString m_filesText;
    UpdateChecker* m_updates = nullptr;
    InkLabel* m_updateLine = nullptr;
    TechButton* m_updateAction = nullptr;
};

} // namespace corvantis
