#pragma once
// The process-wide names resolved at start-up: the bases folder, the database files
// and their tables. Read from the settings once; "/DIR:" may replace the bases folder.

#include <QString>

struct Paths {
    QString Bases_Dir;
    QString Dir_of_Base;
    QString NameBlBase;
    QString Shablon_Folder;
    QString Table_Bl_Bases;
    QString NameBase;
    QString Table_Client;
    QString dbProd;
    QString tbProd;
    QString tbProdCalc;
    QString tbReal;
    QString tbNakl;
    QString tbMenu;
    QString tbEDI;

    // Bases_Dir/Dir_of_Base/file: where a configured database file lies.
    QString baseFile(const QString& file) const;
    // Bases_Dir/Shablon_Folder/name.
    // A template the folder lacks is the one the program ships (a workstation on a server
    // may have no bases folder of its own).
    QString templateFile(const QString& name) const;
    // Bases_Dir/Shablon_Folder/name, whether it is there or not.
    QString ownTemplateFile(const QString& name) const;
    QString Shipped_Templates; // <program>/../share/trapezar/templates; empty: none
    QString Shipped_Norms;     // <program>/../share/trapezar/norms: the food norms in force
};

// The values in force for this run.
Paths& paths();
