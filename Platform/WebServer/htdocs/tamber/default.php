<!DOCTYPE html>
<html>
<head><title>Tamber Search for Archive</title></head>
<body>
<p>Tamber Search for Archive: the local web search server is running.</p>
<p>The search pages are installed separately; this page only shows that the server answers.</p>
</body>
</html>
