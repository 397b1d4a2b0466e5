// The import format table's registrations: one line QB_IMPORT_FORMAT(variable) per format;
// the first is the default. Included by import_command.cpp only.
QB_IMPORT_FORMAT(kCsvImport)
QB_IMPORT_FORMAT(kDosImport)
QB_IMPORT_FORMAT(kVCardImport)
QB_IMPORT_FORMAT(kLdifImport)
