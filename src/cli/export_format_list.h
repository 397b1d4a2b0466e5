// The export format table's registrations: one line QB_EXPORT_FORMAT(variable) per format;
// the first is the default. Included by export_command.cpp only.
QB_EXPORT_FORMAT(kCsvExport)
QB_EXPORT_FORMAT(kDosExport)
QB_EXPORT_FORMAT(kVCardExport)
QB_EXPORT_FORMAT(kLdifExport)
