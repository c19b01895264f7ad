// Loads the program's modules from beside this binary as the program does, and says whether each was found:
//   module_probe
// Copied next to an installed program, it shows that the installation's modules are found and load.
#include "utils/mail_transport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const mail_module::Loaded mail = mail_module::load();
    if (!mail.transport) {
        std::fprintf(stderr, "%s\n", qPrintable(mail.error));
        return 1;
    }
    std::printf("mail: %s\n", qPrintable(mail_module::folder()));
    return 0;
}
