#pragma once
// TKeptSplitter: a splitter of two panes whose split the window keeps. Whenever the splitter is laid out
// (its window opened, resized, shown again, a pane shown) one pane takes the size `Kept` gives for the
// splitter's length; the user's drag is reported to `Moved`. The split a window keeps in its kind's
// properties thus comes back to the pixel however and in whichever order the window gets its size.
#include <QSplitter>

#include <functional>

class TKeptSplitter : public QSplitter
{
public:
    TKeptSplitter(Qt::Orientation orientation, int keptPane, QWidget* parent = nullptr);

    // The kept pane's size for the splitter's length (its height or width, the handle included); 0 or less
    // leaves the splitter's own share.
    std::function<int(int length)> Kept;
    // The user dragged the handle: the kept pane's size and the splitter's length.
    std::function<void(int size, int length)> Moved;

    // Lays the panes out by Kept now (the kept split changed).
    void ApplyKept();
    int KeptPaneSize() const;
    int Length() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int FKeptPane;
    bool FApplying = false;
};
