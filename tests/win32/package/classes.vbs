' The installed library as an HMI's designer meets it: both classes by ProgID, late bound.
' Argument: the path of the installed Vestrano.ocx.
Set shell = CreateObject("WScript.Shell")
WScript.Echo "process: " & shell.Environment("PROCESS")("PROCESSOR_ARCHITECTURE")
WScript.Echo "file version: " & CreateObject("Scripting.FileSystemObject").GetFileVersion(WScript.Arguments(0))
Set page = CreateObject("Vestrano.Vestrano")
WScript.Echo "page: " & TypeName(page)
Set ver1 = CreateObject("Vestrano.Ver1")
WScript.Echo "panel: " & TypeName(ver1)
WScript.Echo "BildShow: " & ver1.BildShow
WScript.Echo "done"
