#pragma once
// The scene document the user opened, from File > Open Scene or the command
// line: its file's name and the scene read from it. Nothing that is not a
// regular scene document of at most kSceneMaxBytes is taken.

#include <QString>

#include <memory>

#include "platform/win_types.h"
#include "scene/scene_document.h"

class CShaperyDemoDoc {
public:
    CShaperyDemoDoc() = default;
    virtual ~CShaperyDemoDoc() = default;

    // No document: the built-in scenes only.
    virtual BOOL OnNewDocument();
    // Reads and checks the scene document strPath names. On failure the
    // document stays as it was and *pError says why in one line that starts
    // with the file's name ("FILE: line 3, column 7: ...").
    virtual BOOL OnOpenDocument(const QString& strPath, QString* pError);
    // Reads the open document's file again, as after an edit on disk. On
    // failure the last good scene stays and *pError says why.
    BOOL Reload(QString* pError);

    // The absolute, cleaned name of the open document's file; empty when
    // none is open.
    const QString& PathName() const { return m_strPathName; }
    // The scene last read from it; null when none is open.
    const std::shared_ptr<const SceneDocument>& Scene() const { return m_pScene; }

private:
    QString m_strPathName;
    std::shared_ptr<const SceneDocument> m_pScene;
};

// Reads the scene document strPath names into *pScene: a regular file only
// (never waiting on a FIFO or a device), at most kSceneMaxBytes. On failure
// *pScene is untouched and *pError names the file and says why.
BOOL ReadSceneFile(const QString& strPath, std::shared_ptr<const SceneDocument>* pScene,
                   QString* pError);

// Writes the document's text to strPath in one step: the old file stays whole
// until the new one is complete. On failure *pError names the file and says
// why.
BOOL WriteSceneFile(const QString& strPath, const SceneDocument& document, QString* pError);
