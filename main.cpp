#include <QApplication>

// Temporary entry point until process start-up is built: it creates the application
// object and returns at once.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
