// The port box: an editable drop-down of port names that lists the ports present each time it
// opens, so that an adapter plugged in after start-up appears. The list is wide enough for
// whole names; the edit shows the start of a long path and the whole name in its tooltip.
#pragma once

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

namespace kestrin {

class PortBox : public QComboBox {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<std::string>()>;

    // lister gives the names to offer (by default the system's PortList).
    explicit PortBox(QWidget* parent = nullptr, PortLister lister = {});

    // Lists the ports present again; the text in the edit stays, and no change is signalled.
    void RefreshPorts();
    // Sets the port text as a choice from the list does, showing its start.
    void SetPortText(const QString& text);

    void showPopup() override;

private:
    void ShowStart();

    PortLister Lister;
};

} // namespace kestrin
