#include <QTest>
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "qt_dispatcher_test.moc"
