// The converter program: no command line; one dialog.
#include "Migrator/MigratorApp.h"

int main() {
  CMigratorApp app;
  app.InitInstance();
  return app.ExitInstance();
}
