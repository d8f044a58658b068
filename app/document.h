#pragma once
// The document the single-document machinery needs to make the frame and the
// view. It holds no data and reads nothing from a file it is opened on.

#include <QString>

#include "platform/win_types.h"

class CShaperyDemoDoc {
public:
    CShaperyDemoDoc() = default;
    virtual ~CShaperyDemoDoc() = default;

    virtual BOOL OnNewDocument();
    // Checks that the file exists and can be read, as opening any document
    // would; *pError says why not.
    virtual BOOL OnOpenDocument(const QString& strPath, QString* pError);

    const QString& PathName() const { return m_strPathName; }

private:
    QString m_strPathName;
};
