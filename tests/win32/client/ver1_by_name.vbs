' A client we did not write: the system's script host, late bound, by ProgID and by name.
Set page = CreateObject("Vestrano.Vestrano")
Set ver1 = CreateObject("Vestrano.Ver1")
WScript.Echo "process: " & CreateObject("WScript.Shell").Environment("PROCESS")("PROCESSOR_ARCHITECTURE")
WScript.Echo "BildShow before: " & ver1.BildShow
ver1.bildshow = True
WScript.Echo "BildShow after: " & ver1.BILDSHOW
ver1.DatenLesen = True
WScript.Echo "done"
