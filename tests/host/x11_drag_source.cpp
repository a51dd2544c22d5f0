// A drag source for the X server tests: a small window at X,Y that, when the
// left button is pressed in it, drags the files given (as file URLs of their
// absolute paths) with the copy and move actions offered, as a file manager
// does. Prints the action the target took (0 none, 1 copy, 2 move, 4 link)
// once the drag has ended, one line per drag.
//   host_x11_drag_source X Y FILE...
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class DragSource : public QWidget {
public:
    QList<QUrl> urls;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* drag = new QDrag(this);
        auto* mime_data = new QMimeData;
        mime_data->setUrls(urls);
        drag->setMimeData(mime_data);
        Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        std::printf("%d\n", static_cast<int>(action));
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s X Y FILE...\n", argv[0]);
        return 2;
    }
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    DragSource source;
    for (int i = 3; i < argc; ++i) {
        source.urls << QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[i])));
    }
    source.setWindowTitle(QStringLiteral("drag source"));
    source.move(std::atoi(argv[1]), std::atoi(argv[2]));
    source.resize(120, 80);
    source.show();
    return application.exec();
}
